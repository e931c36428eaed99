/*
 * Computes the median, percentiles and spread of a set of figures; Percentile and SpreadOf return
 * nothing for no values, then rely on PercentileOf.
 */
#include "measure/statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

double Median(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  // For example, {3,1,2} gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5.
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
}

std::optional<double> Percentile(std::vector<double> values, double p) {
  if (values.empty()) return std::nullopt;
  return PercentileOf(std::move(values), p);
}

std::optional<ScoreSpread> SpreadOf(const std::vector<double>& scores) {
  if (scores.empty()) return std::nullopt;
  ScoreSpread spread;
  spread.median = *Percentile(scores, 50.0);
  spread.min = *std::min_element(scores.begin(), scores.end());
  spread.max = *std::max_element(scores.begin(), scores.end());
  // With a median of zero or below, range_share stays 0, so such scores never disagree.
  spread.range_share = spread.median > 0.0 ? (spread.max - spread.min) / spread.median : 0.0;
  if (scores.size() >= 2) {
    const double count = static_cast<double>(scores.size());
    const double mean = std::accumulate(scores.begin(), scores.end(), 0.0) / count;
    double squares = 0.0;
    for (const double score : scores) squares += (score - mean) * (score - mean);
    // Sample deviation over count - 1: for scores 9 and 11, the mean is 10, the squares sum to 2,
    // and the variation is √2/10 ≈ 0.14.
    if (mean > 0.0) spread.variation = std::sqrt(squares / (count - 1.0)) / mean;
  }
  spread.disagree = spread.range_share > kRunsDisagreeShare;
  return spread;
}
