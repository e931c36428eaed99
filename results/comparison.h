// Comparing benchmark results: several results side by side, each against
// the first, with a verdict that says whether a difference is larger than
// the noise between runs. Works on results already read from their files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/round.h"

// What a comparison needs from one result.
struct ComparedResult {
  std::string label;  // short name shown in the tables, e.g. the file's name
  std::string cpu_model;
  int32_t threads = 1;
  std::string version;  // of zorvandi-bench
  std::string zlib_version;
  std::vector<double> run_scores;  // one per run, in run order
  double score = 0.0;              // the headline score: the median of the runs
  // Mean wall time of each stage per round, in RoundStage order.
  std::array<double, kRoundStageCount> stage_ms{};
  std::string health;  // the verdict on the run's health, as its report gives it
};

enum class CompareVerdict { kSame, kFaster, kSlower };

// "same within noise", "faster", "slower".
std::string_view CompareVerdictText(CompareVerdict verdict);

// With this many runs or more on each side, the run scores are compared with
// a rank test; with fewer, against a noise floor.
inline constexpr std::size_t kRankTestMinRuns = 5;
// The rank test's verdict needs a two-sided p below this.
inline constexpr double kRankTestSignificance = 0.01;
// The smallest noise floor, as a share of the first score. Identical runs
// of one machine scatter by several percent as its speed drifts.
inline constexpr double kNoiseFloor = 0.03;

// One result against the first.
struct ScoreComparison {
  CompareVerdict verdict = CompareVerdict::kSame;
  double difference = 0.0;  // score / first score - 1
  std::size_t runs = 0;     // of this result
  std::size_t first_runs = 0;
  bool rank_test = false;  // decided by the Mann–Whitney U test
  double p_value = 1.0;    // with the rank test
  // Without the rank test: the larger of kNoiseFloor and the spread of
  // either side's runs ((max - min) / median).
  double noise_floor = 0.0;
  bool floor_from_spread = false;
};

// The verdict on `other` against `first`:
// - with kRankTestMinRuns runs or more on each side, the two-sided
//   Mann–Whitney U test over the run scores: "faster" or "slower" when p is
//   below kRankTestSignificance, otherwise "same within noise". Each run is
//   one sample; the rounds within a run are not independent samples, since
//   the machine's speed drifts over seconds;
// - with fewer runs, a difference of the headline scores no larger than the
//   noise floor is "same within noise".
// A result without run scores counts as one run of its headline score. A
// headline score that is not above zero gives "same within noise".
ScoreComparison CompareScores(const ComparedResult& first, const ComparedResult& other);

// A score or a time that can be compared: finite and above zero.
bool Usable(double figure);

// value / reference when both are usable, otherwise nothing.
std::optional<double> Ratio(double value, double reference);

// The run scores, or the headline score alone for a result without them.
std::vector<double> RunScores(const ComparedResult& result);

// The time of a whole round: the sum of the stage times.
double RoundMs(const ComparedResult& result);

// The comparison's JSON is written by results/result_json.h, its text by
// the command.
