// The percentile of a set of values, for the measuring layer's judgements.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The p-th percentile (0 to 100), linear between the two nearest ranks, so
// the 50th is the median (the mean of the middle two of an even count). At
// least one value.
inline double PercentileOf(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(rank));
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}
