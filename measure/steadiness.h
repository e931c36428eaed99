// How steady a run was, judged from the wall times of its rounds alone: the
// warm-up at its start, dips anywhere in it, and the drift of its steady
// part; and what its score can resolve. Pure functions of recorded times.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Each thread's round times in milliseconds, in order (the shape of
// RoundTimes). Thread numbers in the texts count from 1.
using ThreadRounds = std::span<const std::vector<double>>;

// Warm-up: up to kMaxWarmUpRounds first rounds of a thread, each slower than
// the median of the kWarmUpReferenceRounds rounds that follow them by more
// than kWarmUpMinExcess and by at most kWarmUpMaxRatio. A process's first
// rounds fault in pages and fill caches (57.7, 72.8 and 52.0 ms against
// 49 ms); 4 % sits below the mildest of those (6 %) and above the 3 % noise
// floor of comparisons.
constexpr int32_t kMaxWarmUpRounds = 3;
// Ten rounds (half a second at 49 ms): near enough to the start that a later
// drift or dip does not move the reference.
constexpr int32_t kWarmUpReferenceRounds = 10;
constexpr double kWarmUpMinExcess = 0.04;
// A first round slower than twice the steady one is a stall, not a cold
// cache, and is judged as a dip.
constexpr double kWarmUpMaxRatio = 2.0;
// Fewer rounds than this on a thread leave too few to call the rest steady.
constexpr int32_t kWarmUpMinRounds = 2 * kMaxWarmUpRounds;

// Dip: a stretch of rounds whose rate, over the stretch, is below the
// thread's steady median rate by more than kMinDipShare, lasting kMinDipMs
// or longer. 10 %: twice the drift limit, so no wobble of the pace; the dip
// that was once called clean was 22 %. Shorter than 300 ms (six 49 ms
// rounds) a slowdown is a round or two, which the percentiles of the round
// times already show.
constexpr double kMinDipShare = 0.10;
constexpr double kMinDipMs = 300.0;
// And the dip must have cost 1 % of the time of the thread's steady rounds or
// more (the time its rounds took beyond the median's): a dip that cost less
// moved the score by a third of the comparisons' 3 % noise floor, so a
// blip in a long run does not make it disturbed.
constexpr double kMinDipCostShare = 0.01;

// Drift: the rate of the last fifth of the steady part against its first
// fifth. Beyond 5 % it moved the score by as much as idle runs scatter.
constexpr double kMaxSteadyDrift = 0.05;
// A fifth must hold this many rounds of the thread, or single rounds' spread
// could pass for drift.
constexpr int32_t kSteadyDriftMinRounds = 3;

struct Dip {
  double from_ms = 0.0;  // since the thread's first round started
  double duration_ms = 0.0;
  double fall = 0.0;     // 0.23: the rate over the stretch was 23 % below the median
  double cost_ms = 0.0;  // the stretch's time beyond that of as many median rounds
};

struct ThreadSteadiness {
  int32_t warm_up_rounds = 0;
  double warm_up_ms = 0.0;
  double steady_median_ms = 0.0;  // the median of the rounds after the warm-up
  std::optional<double> drift;    // last fifth's rate / first fifth's - 1
  std::vector<Dip> dips;
};

struct Steadiness {
  std::vector<ThreadSteadiness> threads;
  // Health reasons in plain words: "the rate fell 23 % for 1.2 s at 4.0 s",
  // "the rate rose 6.3 % from the first fifth of the steady part to the last".
  std::vector<std::string> reasons;
  // What the judgement left out, to be said beside it: "the first round
  // (57.7 ms against 49.0 ms) was warm-up and is not judged".
  std::vector<std::string> notes;
  // Checks that could not be made, with why.
  std::vector<std::string> unchecked;
  bool Steady() const { return reasons.empty(); }
};

// The judgement of a run from its round times, a ThreadSteadiness for each
// thread; a thread without rounds has nothing to judge.
Steadiness JudgeSteadiness(ThreadRounds times);

// The warm-up of one thread: how many of its first rounds were warm-up.
int32_t WarmUpRounds(std::span<const double> round_ms);

// The dips of one thread's rounds after `skip` warm-up rounds, against the
// median `median_ms` of those rounds: the stretches that fell by more than
// kMinDipShare for kMinDipMs or longer and cost kMinDipCostShare or more.
std::vector<Dip> FindDips(std::span<const double> round_ms, int32_t skip, double median_ms);

// The drift of one thread's rounds after `skip` warm-up rounds; nothing when
// a fifth of them holds fewer than kSteadyDriftMinRounds rounds.
std::optional<double> SteadyDrift(std::span<const double> round_ms, int32_t skip);

// The rate of the run from its times: each thread's rounds over the sum of
// their times (whole rounds only), summed over the threads; rounds per second.
double RateFromTimes(ThreadRounds times);

// The same on the scale of the score: rounds per minute / 100.
double ScoreFromTimes(ThreadRounds times);

// What one round is worth in a run of `rounds` rounds (all threads) over
// `seconds`: as a share of the score, and in score units (0.6 / seconds).
struct ScoreResolution {
  double share = 0.0;
  double score_units = 0.0;
};
std::optional<ScoreResolution> Resolution(int64_t rounds, int32_t seconds);

// The decimals that show a score of this resolution down to its last step:
// 1 for 0.3 (2 s), 2 for 0.01 (60 s).
int32_t ResolutionDecimals(const ScoreResolution& resolution);
