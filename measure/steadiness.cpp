#include "measure/steadiness.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "measure/statistics.h"

namespace {

double Sum(std::span<const double> values) {
  return std::accumulate(values.begin(), values.end(), 0.0);
}

// Rounds finished in [from, to) of a thread's timeline, each round counted
// by the part of it that falls there, so a steady run gives the same rate in
// any interval. Each round starts where the one before ended: the gap
// between rounds is far below a microsecond.
double RoundsBetween(std::span<const double> round_ms, double from_ms, double to_ms) {
  double rounds = 0.0;
  double start = 0.0;
  for (const double ms : round_ms) {
    if (start >= to_ms) break;
    const double overlap = std::min(start + ms, to_ms) - std::max(start, from_ms);
    if (overlap > 0.0 && ms > 0.0) rounds += overlap / ms;
    start += ms;
  }
  return rounds;
}

// " on thread 2" in a run of several threads, nothing in a run of one.
std::string OnThread(std::size_t thread, std::size_t threads) {
  return threads > 1 ? fmt::format(" on thread {}", thread + 1) : std::string();
}

std::string WarmUpNote(const ThreadSteadiness& thread, std::span<const double> round_ms,
                       std::string_view where) {
  if (thread.warm_up_rounds == 1) {
    return fmt::format(
        "the first round ({:.1f} ms against {:.1f} ms){} was warm-up and is not judged",
        round_ms[0], thread.steady_median_ms, where);
  }
  return fmt::format(
      "the first {} rounds ({:.1f} ms in all, against {:.1f} ms a steady round){} were "
      "warm-up and are not judged",
      thread.warm_up_rounds, thread.warm_up_ms, thread.steady_median_ms, where);
}

}  // namespace

int32_t WarmUpRounds(std::span<const double> round_ms) {
  if (round_ms.size() < static_cast<std::size_t>(kWarmUpMinRounds)) return 0;
  const std::span<const double> after = round_ms.subspan(kMaxWarmUpRounds);
  const double median =
      Median(after.first(std::min<std::size_t>(after.size(), kWarmUpReferenceRounds)));
  int32_t rounds = 0;
  while (rounds < kMaxWarmUpRounds) {
    const double ms = round_ms[static_cast<std::size_t>(rounds)];
    if (ms <= median * (1.0 + kWarmUpMinExcess) || ms > median * kWarmUpMaxRatio) break;
    ++rounds;
  }
  return rounds;
}

std::vector<Dip> FindDips(std::span<const double> round_ms, int32_t skip, double median_ms) {
  std::vector<Dip> dips;
  if (!(median_ms > 0.0)) return dips;
  // A stretch of n rounds taking T ms runs below the dip's rate when
  // n / T < (1 - kMinDipShare) / median, that is when the sum over its rounds
  // of ms * (1 - kMinDipShare) / median - 1 is above zero. Each dip is the
  // stretch of largest such sum from a slow round on: the most time lost.
  const double weight = (1.0 - kMinDipShare) / median_ms;
  const std::size_t count = round_ms.size();
  const double min_cost_ms =
      kMinDipCostShare * Sum(round_ms.subspan(std::min<std::size_t>(skip, count)));
  double start_ms = Sum(round_ms.first(std::min<std::size_t>(skip, count)));
  std::size_t first = std::min<std::size_t>(skip, count);
  while (first < count) {
    if (round_ms[first] * weight - 1.0 <= 0.0) {
      start_ms += round_ms[first++];
      continue;
    }
    double sum = 0.0;
    double best = 0.0;
    std::size_t best_end = first;
    for (std::size_t next = first; next < count; ++next) {
      sum += round_ms[next] * weight - 1.0;
      if (sum <= 0.0) break;
      if (sum > best) {
        best = sum;
        best_end = next;
      }
    }
    const std::span<const double> stretch = round_ms.subspan(first, best_end - first + 1);
    const double duration = Sum(stretch);
    const double cost = duration - static_cast<double>(stretch.size()) * median_ms;
    if (duration >= kMinDipMs && cost >= min_cost_ms) {
      dips.push_back(Dip{start_ms, duration, cost / duration, cost});
    }
    start_ms += duration;
    first = best_end + 1;
  }
  return dips;
}

std::optional<double> SteadyDrift(std::span<const double> round_ms, int32_t skip) {
  if (round_ms.size() <= static_cast<std::size_t>(skip)) return std::nullopt;
  const std::span<const double> steady = round_ms.subspan(static_cast<std::size_t>(skip));
  const double fifth = Sum(steady) / 5.0;
  if (fifth < kSteadyDriftMinRounds * Median(steady)) return std::nullopt;
  const double first = RoundsBetween(steady, 0.0, fifth);
  const double last = RoundsBetween(steady, 4.0 * fifth, 5.0 * fifth);
  if (!(first > 0.0)) return std::nullopt;
  return last / first - 1.0;
}

Steadiness JudgeSteadiness(ThreadRounds times) {
  Steadiness steadiness;
  for (std::size_t index = 0; index < times.size(); ++index) {
    const std::span<const double> round_ms = times[index];
    if (round_ms.empty()) {
      steadiness.threads.emplace_back();
      continue;
    }
    const std::string where = OnThread(index, times.size());
    ThreadSteadiness thread;
    thread.warm_up_rounds = WarmUpRounds(round_ms);
    const auto skip = static_cast<std::size_t>(thread.warm_up_rounds);
    thread.warm_up_ms = Sum(round_ms.first(skip));
    thread.steady_median_ms = Median(round_ms.subspan(skip));
    thread.dips = FindDips(round_ms, thread.warm_up_rounds, thread.steady_median_ms);
    thread.drift = SteadyDrift(round_ms, thread.warm_up_rounds);

    if (thread.warm_up_rounds > 0) steadiness.notes.push_back(WarmUpNote(thread, round_ms, where));
    for (const Dip& dip : thread.dips) {
      steadiness.reasons.push_back(fmt::format("the rate fell {:.0f} % for {:.1f} s at {:.1f} s{}",
                                               dip.fall * 100.0, dip.duration_ms / 1000.0,
                                               dip.from_ms / 1000.0, where));
    }
    if (!thread.drift) {
      steadiness.unchecked.push_back(
          fmt::format("drift{} (a fifth of the steady part holds fewer than {} rounds)", where,
                      kSteadyDriftMinRounds));
    } else if (std::abs(*thread.drift) > kMaxSteadyDrift) {
      steadiness.reasons.push_back(fmt::format(
          "the rate {} {:.1f} % from the first fifth of the steady part to the last{}",
          *thread.drift > 0.0 ? "rose" : "fell", std::abs(*thread.drift) * 100.0, where));
    }
    steadiness.threads.push_back(std::move(thread));
  }
  return steadiness;
}

double RateFromTimes(ThreadRounds times) {
  double rate = 0.0;
  for (const std::vector<double>& round_ms : times) {
    const double total_ms = Sum(round_ms);
    if (total_ms > 0.0) rate += static_cast<double>(round_ms.size()) * 1000.0 / total_ms;
  }
  return rate;
}

double ScoreFromTimes(ThreadRounds times) { return RateFromTimes(times) * 60.0 / 100.0; }

std::optional<ScoreResolution> Resolution(int64_t rounds, int32_t seconds) {
  if (rounds <= 0 || seconds <= 0) return std::nullopt;
  // The score is rounds per minute / 100: one round more in `seconds` adds
  // 60 / seconds rounds a minute.
  return ScoreResolution{1.0 / static_cast<double>(rounds), 60.0 / seconds / 100.0};
}

int32_t ResolutionDecimals(const ScoreResolution& resolution) {
  if (!(resolution.score_units > 0.0)) return 0;
  // The small allowance keeps 0.01, which is a hair above or below in
  // binary, at two decimals.
  return std::max(0, static_cast<int32_t>(std::ceil(-std::log10(resolution.score_units) - 1e-9)));
}
