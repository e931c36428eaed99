// The run-steadiness judgement over recorded round times: warm-up, dips,
// drift, and what a score can resolve.
#include "measure/steadiness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "measure/statistics.h"

namespace {

// A thread's round times from stretches of (count, ms). Steady stretches get
// the small wobble of real rounds: 49.0, 49.4, 48.6, ...
std::vector<double> Rounds(std::initializer_list<std::pair<int, double>> stretches) {
  std::vector<double> rounds;
  for (const auto& [count, ms] : stretches) {
    for (int index = 0; index < count; ++index) {
      const double wobble = index % 3 == 1 ? 0.4 : index % 3 == 2 ? -0.4 : 0.0;
      rounds.push_back(ms + wobble);
    }
  }
  return rounds;
}

// The same without the wobble, for figures worked out by hand.
std::vector<double> Flat(std::initializer_list<std::pair<int, double>> stretches) {
  std::vector<double> rounds;
  for (const auto& [count, ms] : stretches) rounds.insert(rounds.end(), count, ms);
  return rounds;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + " | ";
  return text;
}

struct RecordedRun {
  const char* name;
  std::vector<std::vector<double>> times;
  bool steady;
  int32_t warm_up_rounds;   // of the first thread
  const char* reason_says;  // in the reasons when not steady
};

TEST(JudgeSteadiness, RecordedRunsGetTheirVerdict) {
  const RecordedRun runs[] = {
      // The three idle runs whose slow first round was once called a drift.
      {"first round 57.7 ms", {Rounds({{1, 57.7}, {41, 49.0}})}, true, 1, ""},
      {"first round 72.8 ms", {Rounds({{1, 72.8}, {59, 49.0}})}, true, 1, ""},
      {"first round 52.0 ms", {Rounds({{1, 52.0}, {41, 49.0}})}, true, 1, ""},
      // Six slow rounds in the middle: the 95th percentile is 63 ms.
      {"dip in the middle",
       {Rounds({{20, 49.0}, {6, 63.0}, {20, 49.0}})},
       false,
       0,
       "the rate fell 22 % for 0.4 s at 1.0 s"},
      {"slow but steady", {Rounds({{40, 98.0}})}, true, 0, ""},
      {"drifting faster",
       {Flat({{30, 49.0}, {30, 46.0}})},
       false,
       0,
       "the rate rose 6.5 % from the first fifth of the steady part to the last"},
      {"drifting slower",
       {Flat({{30, 49.0}, {30, 52.5}})},
       false,
       0,
       "the rate fell 6.7 % from the first fifth"},
      // A second stopped by SIGSTOP: one round of more than a second.
      {"stopped for a second",
       {Rounds({{40, 49.0}, {1, 1049.0}, {40, 49.0}})},
       false,
       0,
       "the rate fell 95 % for 1.0 s at 2.0 s"},
      {"a dip on the second thread",
       {Rounds({{50, 49.0}}), Rounds({{20, 49.0}, {10, 63.0}, {20, 49.0}})},
       false,
       0,
       "for 0.6 s at 1.0 s on thread 2"},
  };
  for (const RecordedRun& run : runs) {
    SCOPED_TRACE(run.name);
    const Steadiness steadiness = JudgeSteadiness(run.times);
    ASSERT_EQ(steadiness.threads.size(), run.times.size());
    EXPECT_EQ(steadiness.Steady(), run.steady) << Joined(steadiness.reasons);
    EXPECT_EQ(steadiness.threads[0].warm_up_rounds, run.warm_up_rounds);
    if (!run.steady) {
      EXPECT_NE(Joined(steadiness.reasons).find(run.reason_says), std::string::npos)
          << Joined(steadiness.reasons);
    }
    // A warm-up is said, with its figures.
    EXPECT_EQ(!steadiness.notes.empty(), run.warm_up_rounds > 0) << Joined(steadiness.notes);
  }
}

TEST(JudgeSteadiness, TheDipRunHasTheRecordedPercentiles) {
  const std::vector<double> rounds = Rounds({{20, 49.0}, {6, 63.0}, {20, 49.0}});
  EXPECT_NEAR(PercentileOf(rounds, 95.0), 63.0, 0.5);
  EXPECT_NEAR(PercentileOf(rounds, 50.0), 49.0, 0.5);
}

TEST(JudgeSteadiness, TheWarmUpIsNamedAndNotJudged) {
  const std::vector<std::vector<double>> times = {Rounds({{1, 72.8}, {59, 49.0}})};
  const Steadiness steadiness = JudgeSteadiness(times);
  ASSERT_EQ(steadiness.notes.size(), 1u);
  EXPECT_EQ(steadiness.notes[0],
            "the first round (72.8 ms against 49.0 ms) was warm-up and is not judged");
  ASSERT_TRUE(steadiness.threads[0].drift.has_value());
  EXPECT_LT(std::abs(*steadiness.threads[0].drift), 0.01);
}

struct WarmUpCase {
  std::vector<double> rounds;
  int32_t warm_up;
};

TEST(WarmUpRounds, EachLimitJustBelowAndJustAbove) {
  const double m = 49.0;
  const WarmUpCase cases[] = {
      {Rounds({{1, m * 1.03}, {39, m}}), 0},  // within the idle spread
      {Rounds({{1, m * 1.05}, {39, m}}), 1},  // beyond kWarmUpMinExcess
      {Rounds({{1, m * 1.9}, {39, m}}), 1},   // below kWarmUpMaxRatio
      {Rounds({{1, m * 2.1}, {39, m}}), 0},   // a stall, judged as one
      {Rounds({{1, 60.0}, {1, 55.0}, {1, 53.0}, {37, m}}), 3},
      {Rounds({{1, 60.0}, {1, 55.0}, {1, 53.0}, {1, 53.0}, {36, m}}), 3},  // at most three
      {Rounds({{1, 60.0}, {1, m}, {1, 55.0}, {37, m}}), 1},                // only leading rounds
      {Rounds({{1, 60.0}, {4, m}}), 0},                                    // too few rounds to tell
      // A later change of pace does not move the reference.
      {Rounds({{30, m}, {30, 46.0}}), 0},
  };
  for (const WarmUpCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rounds.front()) + " ms first of " +
                 std::to_string(c.rounds.size()));
    EXPECT_EQ(WarmUpRounds(c.rounds), c.warm_up);
  }
}

struct DipCase {
  const char* name;
  std::vector<double> rounds;
  std::size_t dips;
};

TEST(FindDips, ShareAndDurationJustBelowAndJustAbove) {
  const double m = 49.0;
  const DipCase cases[] = {
      {"9 % slower for 0.38 s", Rounds({{25, m}, {7, m / 0.91}, {25, m}}), 0},
      {"11 % slower for 0.39 s", Rounds({{25, m}, {7, m / 0.89}, {25, m}}), 1},
      {"20 % slower for 0.25 s", Rounds({{25, m}, {4, m / 0.8}, {25, m}}), 0},
      {"20 % slower for 0.31 s", Rounds({{25, m}, {5, m / 0.8}, {25, m}}), 1},
      {"one slow round", Rounds({{25, m}, {1, 120.0}, {25, m}}), 0},
      // Slow and normal rounds by turns are one dip, not several short ones.
      {"slow rounds by turns",
       Rounds(
           {{20, m}, {1, 70.0}, {1, m}, {1, 70.0}, {1, m}, {1, 70.0}, {1, m}, {1, 70.0}, {20, m}}),
       1},
      {"two dips", Rounds({{20, m}, {6, 63.0}, {20, m}, {6, 63.0}, {20, m}}), 2},
      // The same 61 ms cost 1.2 % of a 5 s run and 0.6 % of a 10 s one.
      {"20 % slower for 0.31 s in 5 s", Rounds({{50, m}, {5, m / 0.8}, {50, m}}), 1},
      {"20 % slower for 0.31 s in 10 s", Rounds({{100, m}, {5, m / 0.8}, {100, m}}), 0},
      {"stopped for a second in a minute", Rounds({{600, m}, {1, 1049.0}, {600, m}}), 1},
  };
  for (const DipCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDips(c.rounds, 0, m).size(), c.dips);
  }
}

TEST(FindDips, NamesWhereAndHowLong) {
  const std::vector<double> rounds = {50, 50, 50, 50, 50, 50, 50, 50, 80, 80, 80, 80, 80, 50, 50};
  const std::vector<Dip> dips = FindDips(rounds, 0, 50.0);
  ASSERT_EQ(dips.size(), 1u);
  EXPECT_DOUBLE_EQ(dips[0].from_ms, 400.0);
  EXPECT_DOUBLE_EQ(dips[0].duration_ms, 400.0);
  EXPECT_DOUBLE_EQ(dips[0].fall, 1.0 - 50.0 / 80.0);
  EXPECT_DOUBLE_EQ(dips[0].cost_ms, 150.0);
  // The warm-up rounds are not judged, but the dip keeps its place in time.
  const std::vector<Dip> skipped = FindDips(rounds, 2, 50.0);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_DOUBLE_EQ(skipped[0].from_ms, 400.0);
}

TEST(SteadyDrift, EachLimitJustBelowAndJustAbove) {
  const double m = 49.0;
  struct Case {
    std::vector<double> rounds;
    bool checked;
    bool beyond;
  };
  const Case cases[] = {
      {Rounds({{30, m}, {30, m / 1.04}}), true, false},
      {Rounds({{30, m}, {30, m / 1.06}}), true, true},
      {Rounds({{30, m}, {30, m * 1.04}}), true, false},
      {Rounds({{30, m}, {30, m * 1.06}}), true, true},
      {Rounds({{14, m}}), false, false},  // a fifth holds fewer than 3 rounds
      {Rounds({{16, m}}), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rounds.size()) + " rounds, last " +
                 std::to_string(c.rounds.back()));
    const std::optional<double> drift = SteadyDrift(c.rounds, 0);
    ASSERT_EQ(drift.has_value(), c.checked);
    if (drift) {
      EXPECT_EQ(std::abs(*drift) > kMaxSteadyDrift, c.beyond) << *drift;
    }
  }
}

TEST(JudgeSteadiness, SaysWhenDriftCannotBeTold) {
  const std::vector<std::vector<double>> times = {Rounds({{10, 49.0}})};
  const Steadiness steadiness = JudgeSteadiness(times);
  EXPECT_TRUE(steadiness.Steady());
  ASSERT_EQ(steadiness.unchecked.size(), 1u);
  EXPECT_NE(steadiness.unchecked[0].find("drift"), std::string::npos);
}

TEST(RateFromTimes, RoundsOverTheTimeOfWholeRounds) {
  // 4 rounds in 200 ms and 2 in 200 ms: 20 + 10 rounds a second, 1800 a
  // minute, a score of 18.
  const std::vector<std::vector<double>> times = {{50, 50, 50, 50}, {100, 100}};
  EXPECT_DOUBLE_EQ(RateFromTimes(times), 30.0);
  EXPECT_DOUBLE_EQ(ScoreFromTimes(times), 18.0);
  EXPECT_DOUBLE_EQ(RateFromTimes({}), 0.0);
}

TEST(Resolution, OneRoundsWorthForTheRunsLength) {
  struct Case {
    int64_t rounds;
    int32_t seconds;
    double share;
    double units;
    int32_t decimals;
  };
  const Case cases[] = {
      {40, 2, 0.025, 0.3, 1},           // the 2 s runs that moved in steps of 0.3
      {20, 1, 0.05, 0.6, 1},            // 1 s
      {1200, 60, 1.0 / 1200, 0.01, 2},  // the window's minute
      {72000, 3600, 1.0 / 72000, 0.6 / 3600, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rounds) + " rounds in " + std::to_string(c.seconds) + " s");
    const std::optional<ScoreResolution> resolution = Resolution(c.rounds, c.seconds);
    ASSERT_TRUE(resolution.has_value());
    EXPECT_DOUBLE_EQ(resolution->share, c.share);
    EXPECT_DOUBLE_EQ(resolution->score_units, c.units);
    EXPECT_EQ(ResolutionDecimals(*resolution), c.decimals);
  }
  EXPECT_FALSE(Resolution(0, 2).has_value());
}

}  // namespace
