// The score of the CPU test: the window's one-minute formula and its scaling
// to runs of other lengths.
#include "bench/score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench/text.h"
#include "bench/timed_rounds.h"

namespace {

std::string ScoreText(double score) { return std::string(NumberToText(score)); }

TEST(RoundToPlaces, RoundsHalfAwayFromZeroAfterTheNudge) {
  struct Case {
    double value;
    double expected;
  } cases[] = {
      {0.0, 0.0},           {0.005, 0.01},        {-0.005, -0.01},      {0.0049, 0.0},
      {0.01, 0.01},         {1.234, 1.23},        {1.235, 1.24},        {-2.675, -2.68},
      {6.0 / 600.01, 0.01}, {6.0 / 1200.0, 0.01}, {6.0 / 1200.01, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToPlaces(c.value, 2), c.expected) << c.value;
  }
}

TEST(ComputeScore, ScoreOfTheUsualRunIsRoundsLessPoint99OverAHundred) {
  // 100 rounds in 60012 ms have a time term of 6 / 600.12, which rounds to 0.01, so the score is
  // (100 + 0.01 - 1) / 100 = 0.9901.
  EXPECT_EQ(ComputeScore(100, 60012.0), (100 + 0.01 - 1.0) / 100.0);
  EXPECT_EQ(ComputeScore(kRoundCap + 1, 59999.0), (1000001 + 0.01 - 1.0) / 100.0);
  // At 120001 ms the time term rounds to 0, so one round scores (1 + 0 - 1) / 100 = 0.
  EXPECT_EQ(ComputeScore(1, 120001.0), 0.0);
}

TEST(MinuteScore, OneMinuteRunsScoreExactlyAsTheWindow) {
  struct Case {
    int32_t round_counter;
    double elapsed_ms;
  };
  // With 60 seconds nothing is scaled, so the doubles must match exactly. The cases cover both
  // sides of the 120000 ms edge and runs past kRoundCap.
  const Case cases[] = {{1, 60001},
                        {2, 60050},
                        {37, 60007},
                        {100, 60012},
                        {251, 60400},
                        {1000, 61500},
                        {12345, 60001},
                        {1, 120001},
                        {1, 120000},
                        {kRoundCap + 1, 59999},
                        {kRoundCap + 1, 40000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.round_counter);
    EXPECT_EQ(MinuteScore(c.round_counter, c.elapsed_ms, 60),
              ComputeScore(c.round_counter, c.elapsed_ms));
  }
  EXPECT_EQ(ScoreText(MinuteScore(100, 60012, 60)), "0.9901");
}

TEST(MinuteScore, OtherDurationsScaleRoundsAndTimeToAMinute) {
  struct Case {
    int32_t round_counter;
    double elapsed_ms;
    int32_t seconds;
    const char* score;  // worked by hand: (rounds * 60 / s + time term - 1) / 100
  };
  // For {1, 4001, 2}: 30 rounds a minute over 120030 ms gives a time term of 0, so the score is
  // (30 - 1) / 100, shown as 0.29.
  const Case cases[] = {
      {2, 1001, 1, "1.1901"},            // 120 a minute; 6 / 600.6 -> 0.01
      {1, 2001, 2, "0.2901"},            // 30 a minute; 6 / 600.3 -> 0.01
      {1, 4001, 2, "0.29"},              // 6 / 1200.3 = 0.004998... -> 0
      {134, 10040, 10, "8.0301"},        // 804 a minute
      {48000, 3600040, 3600, "7.9901"},  // 800 a minute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(ScoreText(MinuteScore(c.round_counter, c.elapsed_ms, c.seconds)), c.score);
  }
}

}  // namespace
