// The outlier rule on simulated groups. Scores of one CPU model vary between
// machines (cooling, memory, firmware) more than runs of one machine do: a
// standard deviation of 5 % of the median is taken for honest results (the
// runs of one machine vary by 3 % to 4.5 %, tests/results/
// fleet_simulation_test.cpp, and machines add to it). Over groups of 10, 30
// and 100 honest results the rule must leave out at most 0.2 % of the
// honest scores, and among 10 honest results it must leave out one 40 %
// above the rest (a tuned or faked result) at least 95 times in 100. Four
// robust spreads meets both (0.12 % and 97 %); 3.5 leaves out 0.27 % of
// honest scores, 4.5 catches 94 % of the fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <vector>

#include "server/group_figures.h"
#include "server/outlier_rule.h"

namespace {

// Normal deviates by the Box–Muller transform on std::mt19937_64, whose
// sequence the standard fixes, so every toolchain simulates the same groups.
class NormalSource {
 public:
  explicit NormalSource(std::uint64_t seed) : engine_(seed) {}
  double Next() {
    const double u1 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    return std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(2.0 * std::numbers::pi * u2);
  }

 private:
  std::mt19937_64 engine_;
};

constexpr double kHonestSpread = 0.05;

std::vector<GroupScore> HonestGroup(NormalSource& normal, int count) {
  std::vector<GroupScore> group;
  for (int i = 0; i < count; ++i)
    group.push_back({1000.0 * (1.0 + kHonestSpread * normal.Next()), true});
  return group;
}

// The share of honest scores left out, over groups of 10, 30 and 100.
double HonestLeftOut(double spreads) {
  NormalSource normal(25);
  int64_t left_out = 0;
  int64_t scores = 0;
  for (const int size : {10, 30, 100}) {
    for (int g = 0; g < 2000; ++g) {
      const GroupFigures figures = FiguresOf(HonestGroup(normal, size), spreads);
      left_out += figures.left_out_outliers;
      scores += figures.count;
    }
  }
  return static_cast<double>(left_out) / static_cast<double>(scores);
}

// The share of groups of 10 honest scores and one 40 % above in which the
// high one is left out.
double FakesCaught(double spreads) {
  NormalSource normal(26);
  int caught = 0;
  constexpr int kGroups = 4000;
  for (int g = 0; g < kGroups; ++g) {
    std::vector<GroupScore> group = HonestGroup(normal, 10);
    const double fake = 1400.0;
    group.push_back({fake, true});
    const GroupFigures figures = FiguresOf(group, spreads);
    caught += fake > *figures.high_limit ? 1 : 0;
  }
  return static_cast<double>(caught) / kGroups;
}

TEST(OutlierRuleSimulationTest, FourSpreadsKeepHonestScoresAndLeaveOutFakes) {
  for (const double spreads : {3.5, kOutlierSpreads, 4.5}) {
    std::cout << spreads << " spreads: " << 100.0 * HonestLeftOut(spreads)
              << " % of honest scores left out, " << 100.0 * FakesCaught(spreads)
              << " % of fakes caught\n";
  }
  EXPECT_LE(HonestLeftOut(kOutlierSpreads), 0.002);
  EXPECT_GE(FakesCaught(kOutlierSpreads), 0.95);
  EXPECT_TRUE(HonestLeftOut(3.5) > 0.002 && FakesCaught(4.5) < 0.95)
      << "the neighbours of the chosen limit meet the goals as well: choose again";
}

}  // namespace
