// The fleet rule on simulated fleets: runs of one idle machine vary by a
// standard deviation of about 3 % on a quiet machine and 4.5 % on a shared
// virtual machine (measured on ours). The rule must flag a host 15 % slower
// than the 19 others of its group at least 95 times in 100, and flag some
// host among 50 identical machines at most 5 times in 100.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "results/fleet.h"

namespace {

// Normal deviates by the Box–Muller transform on std::mt19937_64, whose
// sequence the standard fixes, so that every toolchain simulates the same
// fleets (std::normal_distribution is left to each library).
class NormalSource {
 public:
  explicit NormalSource(std::uint64_t seed) : engine_(seed) {}

  double Next() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double u1 = Uniform();
    const double u2 = Uniform();
    const double radius = std::sqrt(-2.0 * std::log(1.0 - u1));  // 1 - u1 is never 0
    const double angle = 2.0 * std::numbers::pi * u2;
    spare_ = radius * std::sin(angle);
    has_spare_ = true;
    return radius * std::cos(angle);
  }

 private:
  // [0, 1) with the 53 bits a double holds.
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

constexpr double kTrueScore = 1000.0;

// A fleet of `hosts` identical machines, each run `runs` times with the
// given relative noise; the first host runs at `first_speed` of the others.
std::vector<FleetHostInput> SimulateFleet(NormalSource& normal, int hosts, int runs, double noise,
                                          double first_speed) {
  std::vector<FleetHostInput> fleet(hosts);
  for (int h = 0; h < hosts; ++h) {
    FleetHostInput& host = fleet[h];
    host.host = "node" + std::to_string(h);
    host.group = {"Simulated CPU", 16, 16, "zorvandi-round-1", "1.0"};
    const double speed = h == 0 ? first_speed : 1.0;
    for (int r = 0; r < runs; ++r) {
      host.runs.push_back({std::to_string(r), kTrueScore * speed * (1.0 + noise * normal.Next())});
    }
  }
  return fleet;
}

constexpr int kTrials = 1000;

// How often, in kTrials fleets of 20, the host 15 % slower is called slow.
double DetectionRate(std::uint64_t seed, double noise, int runs) {
  NormalSource normal(seed);
  int detected = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const FleetReport report = JudgeFleet(SimulateFleet(normal, 20, runs, noise, 0.85));
    for (const FleetHost& host : report.hosts) {
      if (host.host == "node0" && host.standing.verdict == FleetVerdict::kSlow) ++detected;
    }
  }
  return static_cast<double>(detected) / kTrials;
}

// How often, in kTrials fleets of 50 identical machines, any host is flagged.
double FalseAlarmRate(std::uint64_t seed, double noise, int runs) {
  NormalSource normal(seed);
  int alarms = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    if (JudgeFleet(SimulateFleet(normal, 50, runs, noise, 1.0)).AnyFlagged()) ++alarms;
  }
  return static_cast<double>(alarms) / kTrials;
}

struct SimulatedFleet {
  double noise;  // standard deviation of one run, as a share of the score
  int runs;      // per host
  // Whether a 15 % slow host can be told from 50 identical ones at all with
  // this many runs: with one run at 4.5 % it lies 3.3 standard deviations
  // below the others, and a threshold that finds it 95 times in 100 (1.7
  // deviations) lets 9 in 10 fleets of 50 raise a false alarm; with three
  // runs at 4.5 % the median varies by 3 %, and a threshold estimated from
  // the fleet itself misses the slow host about 1 time in 6.
  bool detectable;
};

class FleetSimulation : public testing::TestWithParam<SimulatedFleet> {};

TEST_P(FleetSimulation, RaisesFewFalseAlarmsAndFindsTheSlowHostWhereTheNoiseAllows) {
  const SimulatedFleet fleet = GetParam();
  const double detection = DetectionRate(20261213, fleet.noise, fleet.runs);
  const double false_alarms = FalseAlarmRate(7243, fleet.noise, fleet.runs);
  std::cout << "noise " << fleet.noise * 100 << " %, " << fleet.runs
            << " run(s) per host: 15 % slow host of 20 found in " << detection * 100
            << " % of fleets; some host of 50 identical flagged in " << false_alarms * 100
            << " %\n";
  RecordProperty("detection_percent", std::to_string(detection * 100));
  RecordProperty("false_alarm_percent", std::to_string(false_alarms * 100));
  EXPECT_LE(false_alarms, 0.05);
  if (fleet.detectable) {
    EXPECT_GE(detection, 0.95);
  }
}

INSTANTIATE_TEST_SUITE_P(
    NoiseAndRuns, FleetSimulation,
    testing::Values(SimulatedFleet{0.03, 1, false}, SimulatedFleet{0.03, 3, true},
                    SimulatedFleet{0.03, 5, true}, SimulatedFleet{0.045, 1, false},
                    SimulatedFleet{0.045, 3, false}, SimulatedFleet{0.045, 5, true}),
    [](const testing::TestParamInfo<SimulatedFleet>& param) {
      return "Noise" + std::to_string(std::lround(param.param.noise * 1000)) + "PermilleRuns" +
             std::to_string(param.param.runs);
    });

}  // namespace
