#include "cli/progress.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

// The rate is the number of rounds over about this window of time: long
// enough to hold several rounds, short enough to follow a change of clock.
constexpr double kRateWindowMs = 3000.0;

}  // namespace

std::string ProgressLine::Update(int64_t rounds, double elapsed_ms) {
  if (samples_.empty()) samples_.emplace_back(0.0, 0);
  samples_.emplace_back(elapsed_ms, rounds);
  while (samples_.size() > 2 && elapsed_ms - samples_[1].first >= kRateWindowMs) {
    samples_.pop_front();
  }
  const auto& [oldest_ms, oldest_rounds] = samples_.front();
  const double span_ms = elapsed_ms - oldest_ms;
  const double rate =
      span_ms > 0.0 ? static_cast<double>(rounds - oldest_rounds) * 1000.0 / span_ms : 0.0;
  const double left_s = std::max(0.0, static_cast<double>(seconds_) - elapsed_ms / 1000.0);

  return fmt::format("rounds {}  elapsed {:.1f} s  rate {:.1f} rounds/s  left {:.1f} s", rounds,
                     elapsed_ms / 1000.0, rate, left_s);
}
