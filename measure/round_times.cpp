#include "measure/round_times.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/runner.h"

namespace {

// The span during which every thread was running rounds: the sum of the
// round times of the thread with the least. Gaps between rounds (one clock
// reading and the time rule) are far below a microsecond, so each round is
// taken to start where the one before it ended.
double CommonSpanMs(const RoundTimes& times) {
  double span = std::numeric_limits<double>::infinity();
  for (const std::vector<double>& thread : times) {
    double sum = 0.0;
    for (const double ms : thread) sum += ms;
    span = std::min(span, sum);
  }
  return times.empty() || !std::isfinite(span) ? 0.0 : span;
}

// Rounds finished in [from, to) by all threads, each round counted by the
// part of it that falls in the interval.
double RoundsBetween(const RoundTimes& times, double from_ms, double to_ms) {
  double rounds = 0.0;
  for (const std::vector<double>& thread : times) {
    double start = 0.0;
    for (const double ms : thread) {
      const double end = start + ms;
      if (start >= to_ms) break;
      const double overlap = std::min(end, to_ms) - std::max(start, from_ms);
      if (overlap > 0.0 && ms > 0.0) rounds += overlap / ms;
      start = end;
    }
  }
  return rounds;
}

}  // namespace

RoundTimes RoundTimesOf(const RunResult& result) {
  RoundTimes times;
  for (const ThreadResult& thread : result.threads) times.push_back(thread.round_ms);
  return times;
}

std::optional<RoundTimeSummary> SummariseRoundTimes(const RoundTimes& times) {
  std::vector<double> all;
  for (const std::vector<double>& thread : times)
    all.insert(all.end(), thread.begin(), thread.end());
  if (all.empty()) return std::nullopt;
  return RoundTimeSummary{*Percentile(all, 50.0), *Percentile(all, 5.0), *Percentile(all, 95.0)};
}

std::vector<double> SliceRates(const RoundTimes& times, int32_t slices) {
  const double span = CommonSpanMs(times);
  if (span <= 0.0 || slices <= 0) return {};
  std::vector<double> rates;
  rates.reserve(static_cast<std::size_t>(slices));
  const double width = span / slices;
  for (int32_t slice = 0; slice < slices; ++slice) {
    const double from = width * slice;
    const double to = slice + 1 == slices ? span : width * (slice + 1);
    rates.push_back(RoundsBetween(times, from, to) * 1000.0 / (to - from));
  }
  return rates;
}

std::optional<double> Drift(const RoundTimes& times) {
  const double span = CommonSpanMs(times);
  if (span <= 0.0) return std::nullopt;
  const double fifth = span / 5.0;
  // The rounds of one thread per fifth, judged by its median round.
  for (const std::vector<double>& thread : times) {
    const std::optional<double> median = Percentile(thread, 50.0);
    if (!median || fifth < kDriftMinRounds * *median) return std::nullopt;
  }
  const double first = RoundsBetween(times, 0.0, fifth);
  const double last = RoundsBetween(times, span - fifth, span);
  if (first <= 0.0) return std::nullopt;
  return last / first - 1.0;
}
