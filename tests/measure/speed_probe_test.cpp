// The effective-speed probe and what its readings say about a run.
#include "measure/speed_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kFullSpeed = 3.49;  // additions per ns

// A probe every 50 ms over `run_ms`, at `slow_share` of full speed from
// `slow_from_ms` for `slow_ms`.
std::vector<SpeedReading> Readings(double run_ms, double slow_from_ms, double slow_ms,
                                   double slow_share) {
  std::vector<SpeedReading> readings;
  for (double at = 25.0; at < run_ms; at += 50.0) {
    const bool slow = at >= slow_from_ms && at < slow_from_ms + slow_ms;
    readings.push_back(SpeedReading{at, kFullSpeed * (slow ? slow_share : 1.0)});
  }
  return readings;
}

TEST(ProbeSpeed, GivesAFiniteRate) {
  const double speed = ProbeSpeed();
  EXPECT_TRUE(std::isfinite(speed));
  EXPECT_GT(speed, 0.0);
}

TEST(SummariseSpeed, MedianAndLowestOfTheSlices) {
  const std::vector<SpeedReading> readings = Readings(10000.0, 3000.0, 2000.0, 0.82);
  const std::optional<SpeedSummary> summary = SummariseSpeed(readings, 10000.0, 40);
  ASSERT_TRUE(summary.has_value());
  ASSERT_EQ(summary->slice_speeds.size(), 40u);
  EXPECT_DOUBLE_EQ(summary->slice_ms, 250.0);
  EXPECT_DOUBLE_EQ(summary->median, kFullSpeed);
  EXPECT_DOUBLE_EQ(summary->lowest, kFullSpeed * 0.82);
  EXPECT_DOUBLE_EQ(summary->top, kFullSpeed);
  EXPECT_DOUBLE_EQ(*summary->slice_speeds[12], kFullSpeed * 0.82);
  EXPECT_DOUBLE_EQ(*summary->slice_speeds[20], kFullSpeed);
  EXPECT_FALSE(SummariseSpeed({}, 10000.0, 40).has_value());
}

TEST(SpeedReasons, NameTheDropInPlainWords) {
  const std::optional<SpeedSummary> summary =
      SummariseSpeed(Readings(20000.0, 3000.0, 9000.0, 0.82), 20000.0, 40);
  ASSERT_TRUE(summary.has_value());
  const std::vector<std::string> reasons = SpeedReasons(*summary);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "the CPU ran at 82 % of its top speed for 9.0 s from 3.0 s");
}

TEST(FindSpeedDrops, ShareAndDurationJustBelowAndJustAbove) {
  struct Case {
    const char* name;
    double slow_ms;
    double share;
    std::size_t drops;
  };
  const Case cases[] = {
      {"91 % for 2 s", 2000.0, 0.91, 0},
      {"89 % for 2 s", 2000.0, 0.89, 1},
      {"70 % for 0.25 s", 250.0, 0.70, 0},
      {"70 % for 0.5 s", 500.0, 0.70, 1},
      // 75 ms and 125 ms lost of a 10 s run, against the 1 % limit.
      {"85 % for 0.5 s", 500.0, 0.85, 0},
      {"75 % for 0.5 s", 500.0, 0.75, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SpeedSummary> summary =
        SummariseSpeed(Readings(10000.0, 3000.0, c.slow_ms, c.share), 10000.0, 40);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(FindSpeedDrops(*summary).size(), c.drops);
  }
}

// A probe the scheduler interrupted reads low; the other probes of its slice
// show the core's speed, so a busy machine's interrupted probes make no drop.
// A drop that slows every probe of its slices still shows.
TEST(FindSpeedDrops, InterruptedProbesAreNoDrop) {
  std::vector<SpeedReading> readings = Readings(10000.0, 0.0, 0.0, 1.0);
  // Every other probe from 2 s to 4 s interrupted, reading a quarter.
  for (SpeedReading& reading : readings) {
    const auto at = static_cast<int>(reading.at_ms);
    if (at >= 2000 && at < 4000 && at % 100 == 25) reading.additions_per_ns = kFullSpeed * 0.25;
  }
  std::optional<SpeedSummary> summary = SummariseSpeed(readings, 10000.0, 40);
  ASSERT_TRUE(summary.has_value());
  EXPECT_TRUE(FindSpeedDrops(*summary).empty());
  EXPECT_DOUBLE_EQ(summary->lowest, kFullSpeed);

  summary = SummariseSpeed(Readings(10000.0, 2000.0, 2000.0, 0.25), 10000.0, 40);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(FindSpeedDrops(*summary).size(), 1u);
}

TEST(FindSpeedDrops, ASliceWithoutProbesDoesNotBreakADrop) {
  std::vector<SpeedReading> readings = Readings(10000.0, 3000.0, 1000.0, 0.8);
  std::erase_if(readings, [](const SpeedReading& r) { return r.at_ms > 3250 && r.at_ms < 3500; });
  const std::optional<SpeedSummary> summary = SummariseSpeed(readings, 10000.0, 40);
  ASSERT_TRUE(summary.has_value());
  EXPECT_FALSE(summary->slice_speeds[13].has_value());
  const std::vector<SpeedDrop> drops = FindSpeedDrops(*summary);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_DOUBLE_EQ(drops[0].from_ms, 3000.0);
  EXPECT_DOUBLE_EQ(drops[0].duration_ms, 1000.0);
  EXPECT_DOUBLE_EQ(drops[0].share, 0.8);
}

}  // namespace
