// The rules that decide whether two results differ: what the runs can
// resolve, when a verdict cannot be given, and which settings make results
// unlike. Pure functions of the two results' figures.
//
// One rule for `compare` and `--baseline`:
// - Unlike in what the score measures (thread count, per-core against a run
//   of the whole machine, workload) they are not compared: the verdict is
//   kNotComparable and names the difference. Unlike only in the run's length
//   or the program's version, or in their effective speed, they are compared
//   with a warning that names it.
// - A disturbed side makes the verdict kInconclusive, saying which side and
//   why, whatever the difference.
// - Otherwise a difference must exceed what the runs resolve: one round's
//   worth, the spread of repeated runs, and the machine's noise floor,
//   whichever is largest; below that the results are the same.
// --baseline exits with kExitSlowerThanBaseline (4) for "slower" and
// kExitNotJudged (6) when it could not judge (disturbed or unlike), so a CI
// job can tell the two apart. `compare` prints every verdict and exits with
// kExitNotJudged when it refused results of unlike settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings of a run that bear on its score.
struct RunSettings {
  int32_t threads = 1;
  bool per_core = false;  // one thread on each CPU in turn
  int32_t seconds = 60;
  std::string workload;   // the round's id; empty when the result does not say
  std::string version;    // of zorvandi-bench
  bool emulated = false;  // ran under a CPU emulator
};

// One side of a comparison.
struct JudgedSide {
  std::string name;  // in the texts: "the baseline", "this run", "b.json"
  RunSettings settings;
  std::vector<double> run_scores;  // one per run; empty counts as one run of `score`
  double score = 0.0;              // the headline score
  bool disturbed = false;
  std::string health_reason;              // why it was disturbed, in plain words
  std::optional<double> effective_speed;  // the median probe, additions per ns
};

enum class Judgement { kSame, kFaster, kSlower, kInconclusive, kNotComparable };

// The smallest noise floor, as a share of the first score: identical runs of
// one idle machine scatter by several percent as its speed drifts.
inline constexpr double kMachineNoiseShare = 0.03;
// A difference of exactly one round's worth is quantisation, not a result;
// the allowance absorbs the rounding of the scores.
inline constexpr double kRoundAllowance = 1e-6;
// With this many runs or more on each side a rank test may decide, when the
// caller gives its two-sided p; it must be below kRankSignificance.
inline constexpr std::size_t kRankMinRuns = 5;
inline constexpr double kRankSignificance = 0.01;
// Effective speeds further apart than this share are worth a warning.
inline constexpr double kSpeedWarningShare = 0.10;

inline constexpr int kExitSlowerThanBaseline = 4;
inline constexpr int kExitNotJudged = 6;

struct Verdict {
  Judgement judgement = Judgement::kSame;
  double difference = 0.0;  // other / first - 1
  // The share of the first score a difference must exceed, and what set it:
  // "one round's worth", "the spread of the repeated runs", "the noise floor".
  double resolvable = 0.0;
  std::string resolvable_by;
  // For kInconclusive and kNotComparable: why, in plain words.
  std::string why;
  // Differences that do not stop the verdict: "run lengths differ: 2 s
  // against 60 s".
  std::vector<std::string> warnings;
};

// One round's worth of score in a run of `seconds`: 0.6 / seconds.
double RoundWorth(int32_t seconds);

// The spread of repeated runs, (max - min) / median; 0 for fewer than two.
double RunSpread(const std::vector<double>& run_scores);

// `other` against `first`. `rank_test_p`, when given and both sides hold
// kRankMinRuns runs or more, decides instead of the noise floor and the
// spread, but never below one round's worth.
Verdict JudgeComparison(const JudgedSide& first, const JudgedSide& other,
                        std::optional<double> rank_test_p = std::nullopt);

// "same", "faster", "slower", "could not judge", "not comparable".
std::string_view JudgementText(Judgement judgement);

// The verdict in one line: "slower, -6.0 % (beyond 5.0 %, one round's
// worth)", "could not judge: the baseline was disturbed: ...".
std::string ComparisonVerdictLine(const Verdict& verdict);

// 0, kExitSlowerThanBaseline or kExitNotJudged.
int BaselineExitStatus(const Verdict& verdict);
