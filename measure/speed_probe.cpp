#include "measure/speed_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "measure/statistics.h"

namespace {

// The additions between two compiler barriers: the barrier makes the
// running sum a value the compiler knows nothing about, so it can neither
// fold the chain into one multiplication nor split it into vector lanes,
// and each addition waits for the one before.
constexpr int64_t kAdditionsPerStep = 8;
static_assert(kProbeAdditions % kAdditionsPerStep == 0);

[[gnu::noinline]] uint64_t AddChain(uint64_t sum) {
  for (int64_t step = 0; step < kProbeAdditions / kAdditionsPerStep; ++step) {
    for (int64_t k = 0; k < kAdditionsPerStep; ++k) {
      sum += static_cast<uint64_t>(k) | 1u;
      asm volatile("" : "+r"(sum));
    }
  }
  return sum;
}

// Where the chain's result goes, so that the chain is not dead code.
volatile uint64_t probe_sink = 0;

}  // namespace

double ProbeSpeed() {
  const uint64_t seed = probe_sink;
  const auto start = std::chrono::steady_clock::now();
  const uint64_t sum = AddChain(seed);
  const auto end = std::chrono::steady_clock::now();
  probe_sink = sum;
  const double ns = std::chrono::duration<double, std::nano>(end - start).count();
  return ns > 0.0 ? static_cast<double>(kProbeAdditions) / ns : 0.0;
}

std::optional<SpeedSummary> SummariseSpeed(std::span<const SpeedReading> readings, double run_ms,
                                           int32_t slices) {
  if (readings.empty() || slices <= 0 || !(run_ms > 0.0)) return std::nullopt;
  SpeedSummary summary;
  summary.slice_ms = run_ms / slices;
  std::vector<std::vector<double>> by_slice(static_cast<std::size_t>(slices));
  std::vector<double> all;
  for (const SpeedReading& reading : readings) {
    const double slice = std::floor(reading.at_ms / summary.slice_ms);
    const auto index = static_cast<std::size_t>(std::clamp(slice, 0.0, slices - 1.0));
    by_slice[index].push_back(reading.additions_per_ns);
    all.push_back(reading.additions_per_ns);
  }
  std::vector<double> medians;
  for (const std::vector<double>& values : by_slice) {
    if (values.empty()) {
      summary.slice_speeds.push_back(std::nullopt);
      continue;
    }
    // A probe that the scheduler interrupted reads low, never high: the
    // fastest probe of a slice is the speed the core had there.
    medians.push_back(*std::max_element(values.begin(), values.end()));
    summary.slice_speeds.push_back(medians.back());
  }
  summary.median = PercentileOf(all, 50.0);
  summary.lowest = *std::min_element(medians.begin(), medians.end());
  summary.top = PercentileOf(medians, kTopSpeedPercentile);
  return summary;
}

std::vector<SpeedDrop> FindSpeedDrops(const SpeedSummary& summary) {
  std::vector<SpeedDrop> drops;
  if (!(summary.top > 0.0)) return drops;
  const double limit = (1.0 - kMaxSpeedDrop) * summary.top;
  const double min_cost_ms =
      kMinSpeedDropCostShare * summary.slice_ms * static_cast<double>(summary.slice_speeds.size());
  const std::size_t count = summary.slice_speeds.size();
  std::size_t index = 0;
  while (index < count) {
    const std::optional<double>& speed = summary.slice_speeds[index];
    if (!speed || *speed >= limit) {
      ++index;
      continue;
    }
    // The stretch runs to the last low slice before a slice at full speed;
    // slices without a probe in between neither break it nor count as low.
    std::vector<double> low;
    std::size_t last = index;
    for (std::size_t next = index; next < count; ++next) {
      const std::optional<double>& other = summary.slice_speeds[next];
      if (!other) continue;
      if (*other >= limit) break;
      low.push_back(*other);
      last = next;
    }
    const double duration = static_cast<double>(last - index + 1) * summary.slice_ms;
    const double share = PercentileOf(low, 50.0) / summary.top;
    if (duration >= kMinSpeedDropMs && (1.0 - share) * duration >= min_cost_ms) {
      drops.push_back(SpeedDrop{static_cast<double>(index) * summary.slice_ms, duration, share});
    }
    index = last + 1;
  }
  return drops;
}

std::vector<std::string> SpeedReasons(const SpeedSummary& summary) {
  std::vector<std::string> reasons;
  for (const SpeedDrop& drop : FindSpeedDrops(summary)) {
    reasons.push_back(
        fmt::format("the CPU ran at {:.0f} % of its top speed for {:.1f} s from {:.1f} s",
                    drop.share * 100.0, drop.duration_ms / 1000.0, drop.from_ms / 1000.0));
  }
  return reasons;
}
