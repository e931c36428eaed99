#include "results/comparison.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "measure/statistics.h"
#include "results/mann_whitney.h"

namespace {

// (max - min) / median of the runs; zero for a single run.
double RunSpread(const std::vector<double>& runs) {
  if (runs.size() < 2) return 0.0;
  const auto [low, high] = std::minmax_element(runs.begin(), runs.end());
  const double median = Median(runs);
  return median > 0.0 ? (*high - *low) / median : 0.0;
}

}  // namespace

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

std::string_view CompareVerdictText(CompareVerdict verdict) {
  switch (verdict) {
    case CompareVerdict::kFaster:
      return "faster";
    case CompareVerdict::kSlower:
      return "slower";
    case CompareVerdict::kSame:
      break;
  }
  return "same within noise";
}

ScoreComparison CompareScores(const ComparedResult& first, const ComparedResult& other) {
  const std::vector<double> first_runs = RunScores(first);
  const std::vector<double> runs = RunScores(other);
  ScoreComparison comparison;
  comparison.runs = runs.size();
  comparison.first_runs = first_runs.size();
  if (!Usable(first.score) || !Usable(other.score)) return comparison;
  comparison.difference = other.score / first.score - 1.0;

  if (runs.size() >= kRankTestMinRuns && first_runs.size() >= kRankTestMinRuns) {
    const RankTestResult test = MannWhitneyU(runs, first_runs);
    comparison.rank_test = true;
    comparison.p_value = test.p_value;
    if (test.p_value < kRankTestSignificance) {
      // U counts the pairs in which this result's run beat the first's.
      const double half_of_pairs = static_cast<double>(runs.size() * first_runs.size()) / 2.0;
      comparison.verdict =
          test.u > half_of_pairs ? CompareVerdict::kFaster : CompareVerdict::kSlower;
    }
    return comparison;
  }

  const double spread = std::max(RunSpread(runs), RunSpread(first_runs));
  comparison.floor_from_spread = spread > kNoiseFloor;
  comparison.noise_floor = std::max(spread, kNoiseFloor);
  if (std::abs(comparison.difference) > comparison.noise_floor) {
    comparison.verdict =
        comparison.difference > 0.0 ? CompareVerdict::kFaster : CompareVerdict::kSlower;
  }
  return comparison;
}
