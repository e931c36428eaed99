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
#include "results/verdict_rules.h"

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
  // What the verdict rules need beside the score (read by ReadJudgedFigures
  // in results/result_json.cpp): the run's settings, its rounds, why it was
  // disturbed and the machine's effective speed.
  int32_t seconds = 60;
  bool per_core = false;
  int64_t rounds = 0;
  std::string health_reason;              // the disturbed runs' reasons, "; " between
  std::optional<double> effective_speed;  // the median probe, additions per ns
  bool emulated = false;                  // ran under a CPU emulator
};

// One result against the first, by the rules of results/verdict_rules.h:
// with kRankMinRuns runs or more on each side, the two-sided Mann–Whitney U
// test over the run scores decides (p below kRankSignificance, and never
// within one round's worth); with fewer, the difference must exceed one
// round's worth, the spread of either side's runs and the machine's noise
// floor. Each run is one sample: the rounds within a run are not
// independent samples, since the machine's speed drifts over seconds. A
// disturbed side gives "could not judge", unlike settings "not comparable".
struct ResultComparison {
  Verdict verdict;
  std::size_t runs = 0;  // of this result
  std::size_t first_runs = 0;
  bool rank_test = false;  // the Mann–Whitney U test decided
  double p_value = 1.0;    // with the rank test
};

ResultComparison CompareResults(const ComparedResult& first, const ComparedResult& other);

// The verdict as the comparison's table and JSON have always named it:
// "same within noise", "faster", "slower", and "could not judge" or "not
// comparable".
std::string_view VerdictWord(Judgement judgement);

// The side of a comparison that the rules judge.
JudgedSide SideOf(const ComparedResult& result, std::string name);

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
