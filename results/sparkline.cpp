/*
 * Maps each value to one of eight block characters by how many steps it lies above or below the
 * series median.
 */
#include "results/sparkline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "measure/statistics.h"

namespace {

constexpr std::array<std::string_view, 8> kLevels = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

}  // namespace

std::string Sparkline(std::span<const double> values, double step) {
  if (values.empty()) return {};
  constexpr long kMedianLevel = 5;
  const double median = Median(values);
  std::string line;
  for (const double value : values) {
    long level = 0;
    if (median > 0.0 && step > 0.0) {
      // Adding half a step centres the bands. For example, with median 100, step 0.03 and value
      // 95: (-0.05 + 0.015) / 0.03 = -1.17, floor -2, level 3. A non-positive median or step
      // leaves level 0.
      const double steps = std::floor((value / median - 1.0 + step / 2.0) / step);
      level = static_cast<long>(std::clamp(kMedianLevel + steps, 0.0, 7.0));
    }
    line += kLevels[static_cast<std::size_t>(level)];
  }
  return line;
}
