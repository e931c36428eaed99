// Small statistics over sets of scores.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

// The middle value, or the mean of the middle two of an even count. At
// least one value.
inline double Median(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
}
