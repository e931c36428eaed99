/*
 * Turns two stored results into a comparison: each result's settings, run scores and health are
 * copied into a JudgedSide, and JudgeComparison gives the verdict. A rank test between the two
 * sets of run scores supplies a p-value only when both sides have at least kRankMinRuns runs;
 * otherwise the verdict is reached without one. A result without per-run scores counts as a single
 * run of its overall score.
 */
#include "results/comparison.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "results/mann_whitney.h"

// Rejects NaN, infinities, zero and negatives: scores no ratio can be taken of.
bool Usable(double score) { return std::isfinite(score) && score > 0.0; }

double RoundMs(const ComparedResult& result) {
  double total = 0.0;
  for (const double ms : result.stage_ms) total += ms;
  return total;
}

std::optional<double> Ratio(double value, double reference) {
  if (!Usable(value) || !Usable(reference)) return std::nullopt;
  return value / reference;
}

std::vector<double> RunScores(const ComparedResult& result) {
  if (result.run_scores.empty()) return {result.score};
  return result.run_scores;
}

std::string_view VerdictWord(Judgement judgement) {
  return judgement == Judgement::kSame ? "same within noise" : JudgementText(judgement);
}

JudgedSide SideOf(const ComparedResult& result, std::string name) {
  JudgedSide side;
  side.name = std::move(name);
  side.settings.threads = result.threads;
  side.settings.per_core = result.per_core;
  side.settings.seconds = result.seconds;
  side.settings.version = result.version;
  side.settings.emulated = result.emulated;
  side.run_scores = result.run_scores;
  side.score = result.score;
  // The health as the result file gives it ("disturbed"), or as a report
  // line gives it ("disturbed: <reason>").
  constexpr std::string_view kDisturbed = "disturbed";
  // rfind at position 0 tests the prefix, so both "disturbed" and "disturbed: dip at 4 s" count.
  side.disturbed = result.health.rfind(kDisturbed, 0) == 0;
  side.health_reason = result.health_reason;
  // The +2 skips ": ", so "disturbed: dip" yields "dip"; a reason in its own field takes
  // precedence.
  if (side.health_reason.empty() && result.health.size() > kDisturbed.size() + 2) {
    side.health_reason = result.health.substr(kDisturbed.size() + 2);
  }
  side.effective_speed = result.effective_speed;
  return side;
}

ResultComparison CompareResults(const ComparedResult& first, const ComparedResult& other) {
  const std::vector<double> first_runs = RunScores(first);
  const std::vector<double> runs = RunScores(other);
  ResultComparison comparison;
  comparison.runs = runs.size();
  comparison.first_runs = first_runs.size();
  std::optional<double> p;
  // p stays empty when either side has too few runs.
  if (runs.size() >= kRankMinRuns && first_runs.size() >= kRankMinRuns) {
    comparison.rank_test = true;
    comparison.p_value = MannWhitneyU(runs, first_runs).p_value;
    p = comparison.p_value;
  }
  comparison.verdict = JudgeComparison(SideOf(first, first.label), SideOf(other, other.label), p);
  // With an unusable score on either side the difference is reported as zero.
  if (!Usable(first.score) || !Usable(other.score)) comparison.verdict.difference = 0.0;
  return comparison;
}
