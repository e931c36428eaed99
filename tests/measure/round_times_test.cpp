// The figures drawn from the round times, and the spread of a series of
// scores, on made-up times worked out by hand.
#include "measure/round_times.h"

#include <gtest/gtest.h>

#include "measure/run_series.h"

namespace {

TEST(Percentile, InterpolatesBetweenTheNearestRanks) {
  struct Case {
    std::vector<double> values;
    double p;
    double expected;
  };
  const Case cases[] = {
      {{7.0}, 50.0, 7.0},
      {{4.0, 1.0, 3.0, 2.0}, 50.0, 2.5},  // unsorted input; between 2 and 3
      {{1.0, 2.0, 3.0, 4.0, 5.0}, 50.0, 3.0},
      {{1.0, 2.0, 3.0, 4.0, 5.0}, 0.0, 1.0},
      {{1.0, 2.0, 3.0, 4.0, 5.0}, 100.0, 5.0},
      // rank 0.05 * 20 = 1: the second value; rank 0.95 * 20 = 19: the 20th
      {{0,   10,  20,  30,  40,  50,  60,  70,  80,  90, 100,
        110, 120, 130, 140, 150, 160, 170, 180, 190, 200},
       5.0,
       10.0},
      {{0,   10,  20,  30,  40,  50,  60,  70,  80,  90, 100,
        110, 120, 130, 140, 150, 160, 170, 180, 190, 200},
       95.0,
       190.0},
      {{10.0, 20.0}, 5.0, 10.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    EXPECT_DOUBLE_EQ(*Percentile(c.values, c.p), c.expected);
  }
  EXPECT_FALSE(Percentile({}, 50.0));
}

TEST(SummariseRoundTimes, PoolsTheRoundsOfEveryThread) {
  const RoundTimes times = {{50, 52, 54}, {51, 53, 100}};
  const auto summary = SummariseRoundTimes(times);
  ASSERT_TRUE(summary);
  EXPECT_DOUBLE_EQ(summary->median_ms, 52.5);
  EXPECT_DOUBLE_EQ(summary->p5_ms, 50.25);  // rank 0.25 between 50 and 51
  EXPECT_DOUBLE_EQ(summary->p95_ms, 88.5);  // rank 4.75 between 54 and 100
  EXPECT_FALSE(SummariseRoundTimes({{}, {}}));
}

TEST(SliceRates, CountRoundsByThePartOfThemInEachSlice) {
  // One thread, rounds of 100, 100 and 200 ms: 10 rounds a second for
  // 200 ms, then 5. Four slices of 100 ms.
  EXPECT_EQ(SliceRates({{100, 100, 200}}, 4), (std::vector<double>{10, 10, 5, 5}));
  // Three slices of 133.3 ms: the first holds round 1 and a third of round
  // 2 (10 a second), the second two thirds of round 2 and a third of round 3
  // (one round: 7.5 a second), the last two thirds of round 3 (5 a second).
  const std::vector<double> thirds = SliceRates({{100, 100, 200}}, 3);
  ASSERT_EQ(thirds.size(), 3u);
  EXPECT_NEAR(thirds[0], 10.0, 1e-9);
  EXPECT_NEAR(thirds[1], 7.5, 1e-9);
  EXPECT_NEAR(thirds[2], 5.0, 1e-9);
  // Two threads: the rates add up, over the span of the one that ended first
  // (300 ms); the other's rounds of 150 ms count 6.67 a second.
  const std::vector<double> two = SliceRates({{100, 100, 100}, {150, 150, 150}}, 3);
  ASSERT_EQ(two.size(), 3u);
  for (const double rate : two) EXPECT_NEAR(rate, 10.0 + 1000.0 / 150.0, 1e-9);
  EXPECT_TRUE(SliceRates({}, 40).empty());
  EXPECT_TRUE(SliceRates({{}}, 40).empty());
}

TEST(Drift, LastFifthAgainstFirstFifth) {
  // 50 rounds of 20 ms (1 s), the last 10 of them 25 ms: the last fifth of
  // 1050 ms holds 210 ms of 25 ms rounds = 8.4 rounds against 10.5 in the first.
  std::vector<double> slowing(50, 20.0);
  for (std::size_t i = 40; i < 50; ++i) slowing[i] = 25.0;
  EXPECT_NEAR(*Drift({slowing}), 8.4 / 10.5 - 1.0, 1e-9);
  EXPECT_NEAR(*Drift({std::vector<double>(50, 20.0)}), 0.0, 1e-12);
  // Fewer than three rounds in a fifth: no figure.
  EXPECT_FALSE(Drift({std::vector<double>(14, 20.0)}));
  EXPECT_TRUE(Drift({std::vector<double>(15, 20.0)}));
  EXPECT_FALSE(Drift({}));
}

TEST(SpreadOf, MedianRangeAndVariationOfTheScores) {
  struct Case {
    std::vector<double> scores;
    double median;
    double range_share;
    std::optional<double> variation;
    bool disagree;
  };
  // The six runs: range 0.96 of a median of 11.3 (8.5 %); sample
  // standard deviation 0.3686 over a mean of 11.31.
  const Case cases[] = {
      {{10.76, 11.09, 11.24, 11.36, 11.69, 11.72}, 11.3, 0.96 / 11.3, 0.366279 / 11.31, true},
      {{10.0, 10.2, 10.1}, 10.1, 0.2 / 10.1, 0.1 / 10.1, false},
      {{10.0, 10.4}, 10.2, 0.4 / 10.2, 0.28284 / 10.2, true},
      {{12.0}, 12.0, 0.0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.median);
    const auto spread = SpreadOf(c.scores);
    ASSERT_TRUE(spread);
    EXPECT_NEAR(spread->median, c.median, 1e-12);
    EXPECT_NEAR(spread->range_share, c.range_share, 1e-12);
    ASSERT_EQ(spread->variation.has_value(), c.variation.has_value());
    if (c.variation) {
      EXPECT_NEAR(*spread->variation, *c.variation, 1e-5);
    }
    EXPECT_EQ(spread->disagree, c.disagree);
  }
  EXPECT_FALSE(SpreadOf({}));
}

}  // namespace
