// Small statistics over sets of figures (scores, round times, clock
// readings): the median, percentiles and the spread of a set of scores.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

// The middle value, or the mean of the middle two of an even count. At
// least one value.
double Median(std::span<const double> values);

// The p-th percentile (0 to 100) of the values, interpolated linearly
// between the two nearest ranks; nothing for no values.
std::optional<double> Percentile(std::vector<double> values, double p);

// The p-th percentile (0 to 100), linear between the two nearest ranks, so
// the 50th is the median (the mean of the middle two of an even count). At
// least one value. Inline: the judgements of a run call it on every slice.
inline double PercentileOf(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(rank));
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// Runs whose lowest and highest scores differ by more than this share of
// their median disagree.
constexpr double kRunsDisagreeShare = 0.03;

struct ScoreSpread {
  double median = 0.0;
  double min = 0.0;
  double max = 0.0;
  double range_share = 0.0;  // (max - min) / median
  // Sample standard deviation over the mean; absent for a single score.
  std::optional<double> variation;
  bool disagree = false;  // range_share above kRunsDisagreeShare
};

// Nothing for no scores.
std::optional<ScoreSpread> SpreadOf(const std::vector<double>& scores);
