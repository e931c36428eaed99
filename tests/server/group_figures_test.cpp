// A group's figures on small sets worked out by hand: percentiles by linear
// interpolation between ranks (as spreadsheets' PERCENTILE.INC), the robust
// spread from the median absolute deviation, what is left out, and the
// standing of a score.
#include <gtest/gtest.h>

#include "server/group_figures.h"
#include "server/outlier_rule.h"

namespace {

std::vector<GroupScore> Clean(std::vector<double> scores) {
  std::vector<GroupScore> group;
  for (const double score : scores) group.push_back({score, true});
  return group;
}

TEST(GroupFiguresTest, PercentilesAndSpreadOfTenScores) {
  // 10, 20, ..., 100 shuffled. Ranks 0..9: the 5th percentile at rank 0.45
  // is 14.5, the 25th at 2.25 is 32.5, the 75th at 6.75 is 77.5, the 95th
  // at 8.55 is 95.5. Deviations from the median 55: 5, 5, 15, 15, 25, 25,
  // 35, 35, 45, 45, their median 25; the spread 1.4826 * 25.
  const GroupFigures figures = FiguresOf(Clean({40, 10, 100, 70, 20, 90, 30, 60, 80, 50}));
  EXPECT_EQ(figures.count, 10);
  EXPECT_EQ(figures.left_out_outliers, 0);
  EXPECT_DOUBLE_EQ(*figures.median, 55.0);
  EXPECT_DOUBLE_EQ(*figures.p5, 14.5);
  EXPECT_DOUBLE_EQ(*figures.p25, 32.5);
  EXPECT_DOUBLE_EQ(*figures.p75, 77.5);
  EXPECT_DOUBLE_EQ(*figures.p95, 95.5);
  EXPECT_DOUBLE_EQ(*figures.spread, 1.4826 * 25.0);
  int64_t binned = 0;
  for (const HistogramBin& bin : figures.histogram) binned += bin.count;
  EXPECT_EQ(binned, 10);
  EXPECT_DOUBLE_EQ(figures.histogram.front().from, 10.0);
  EXPECT_DOUBLE_EQ(figures.histogram.back().to, 100.0);
}

TEST(GroupFiguresTest, DisturbedAndFarScoresAreLeftOutAndCounted) {
  std::vector<GroupScore> group = Clean({100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
  group.push_back({500, false});  // disturbed, however it scored
  group.push_back({104, false});
  // Median 104.5, deviations 0.5 .. 4.5 and 195.5 and 4.5: the median
  // absolute deviation of the 11 clean scores is 2.5 ... the limit is far
  // below 300 either way.
  group.push_back({300, true});
  const GroupFigures figures = FiguresOf(group);
  EXPECT_EQ(figures.count, 13);
  EXPECT_EQ(figures.left_out_disturbed, 2);
  EXPECT_EQ(figures.left_out_outliers, 1);
  EXPECT_EQ(figures.reference.size(), 10u);
  EXPECT_DOUBLE_EQ(*figures.median, 104.5);
}

TEST(GroupFiguresTest, SpreadIsAtLeastOnePercentOfTheMedian) {
  // Identical scores but one a round apart: not an outlier.
  std::vector<double> scores(11, 1000.0);
  scores.push_back(1010.0);
  const GroupFigures figures = FiguresOf(Clean(scores));
  EXPECT_EQ(figures.left_out_outliers, 0);
  EXPECT_DOUBLE_EQ(*figures.spread, 10.0);
}

TEST(GroupFiguresTest, StandingIsTheShareBelowWithHalfOfTheEqual) {
  const GroupFigures figures = FiguresOf(Clean({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_DOUBLE_EQ(*StandingOf(figures, 55.0), 50.0);
  EXPECT_DOUBLE_EQ(*StandingOf(figures, 50.0), 45.0);
  EXPECT_DOUBLE_EQ(*StandingOf(figures, 5.0), 0.0);
  EXPECT_DOUBLE_EQ(*StandingOf(figures, 1000.0), 100.0);
}

TEST(GroupFiguresTest, FewerThanTheMinimumAreTooFewToRank) {
  const GroupFigures figures = FiguresOf(Clean({10, 20, 30, 40, 50, 60, 70, 80, 90}));
  ASSERT_LT(figures.reference.size(), kMinimumRanked);
  EXPECT_FALSE(figures.median.has_value());
  EXPECT_FALSE(StandingOf(figures, 50.0).has_value());
}

TEST(GroupFiguresTest, TheKeptTextReadsBackTheSame) {
  const ComputedFigures computed = ComputeGroupFigures(Clean({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  const auto decoded = DecodeGroupFigures(computed.text);
  ASSERT_TRUE(decoded.has_value());
  const GroupFigures direct = FiguresOf(Clean({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(decoded->reference, direct.reference);
  EXPECT_EQ(decoded->median, direct.median);
  EXPECT_EQ(decoded->histogram.size(), direct.histogram.size());
  EXPECT_EQ(computed.count, 11);
  EXPECT_EQ(computed.median, 6.0);
  EXPECT_FALSE(DecodeGroupFigures("not figures").has_value());
  EXPECT_FALSE(DecodeGroupFigures("{}").has_value());
}

}  // namespace

namespace {

// A large group keeps evenly spaced percentiles: a score's standing from
// them is within 0.05 percentile points of the standing among all scores.
TEST(GroupFiguresTest, ALargeGroupKeepsPercentilesThatPlaceAScoreClosely) {
  std::vector<double> scores;
  for (int i = 0; i < 5000; ++i)
    scores.push_back(1000.0 + static_cast<double>((i * 7919) % 5000) / 50.0);
  const ComputedFigures computed = ComputeGroupFigures(Clean(scores));
  const auto kept = DecodeGroupFigures(computed.text);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->reference.size(), kMaxKeptScores);
  EXPECT_EQ(kept->reference_count, 5000);
  const GroupFigures all = FiguresOf(Clean(scores));
  for (const double score : {1000.0, 1012.34, 1050.0, 1077.7, 1099.99, 1200.0}) {
    EXPECT_NEAR(*StandingOf(*kept, score), *StandingOf(all, score), 0.05) << score;
  }
}

}  // namespace
