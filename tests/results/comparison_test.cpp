// Results each against the first: the verdict's rule and the JSON form of a
// comparison, over results made up in the test.
#include "results/comparison.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "made_up_result.h"
#include "results/result_json.h"

namespace {

struct VerdictCase {
  const char* what;
  std::vector<double> first_runs;
  double first_score;
  std::vector<double> other_runs;
  double other_score;
  CompareVerdict verdict;
  bool rank_test;
  double p_value;      // expected with the rank test (negative: only "not below 0.01")
  double noise_floor;  // expected without it
};

// Exact p of two fully separated samples of five: 2 / C(10, 5) = 2 / 252.
constexpr double kSeparatedFiveAndFive = 2.0 / 252.0;

const VerdictCase kVerdictCases[] = {
    {"one run each, 1.2 % apart: within the floor",
     {11.36},
     11.36,
     {11.50},
     11.50,
     CompareVerdict::kSame,
     false,
     0,
     0.03},
    {"one run each, 4.5 % faster",
     {11.0},
     11.0,
     {11.495},
     11.495,
     CompareVerdict::kFaster,
     false,
     0,
     0.03},
    {"one run each, 28 % slower",
     {11.36},
     11.36,
     {8.19},
     8.19,
     CompareVerdict::kSlower,
     false,
     0,
     0.03},
    // The first's three runs span 10.76 to 11.24 around 11.09: 4.33 %, more
    // than the floor, so a difference of 3.7 % is still noise.
    {"noisy runs raise the floor",
     {10.76, 11.09, 11.24},
     11.09,
     {11.5},
     11.5,
     CompareVerdict::kSame,
     false,
     0,
     0.48 / 11.09},
    {"the other side's spread counts too",
     {11.0},
     11.0,
     {10.4, 10.5, 11.0},
     10.5,
     CompareVerdict::kSame,
     false,
     0,
     0.6 / 10.5},
    {"five runs against four: still the floor",
     {10.1, 10.2, 10.3, 10.4, 10.5},
     10.3,
     {11.1, 11.2, 11.3, 11.4},
     11.25,
     CompareVerdict::kFaster,
     false,
     0,
     0.4 / 10.3},
    {"five runs each, fully separated: faster",
     {10.1, 10.2, 10.3, 10.4, 10.5},
     10.3,
     {11.1, 11.2, 11.3, 11.4, 11.5},
     11.3,
     CompareVerdict::kFaster,
     true,
     kSeparatedFiveAndFive,
     0},
    {"five runs each, fully separated: slower",
     {11.1, 11.2, 11.3, 11.4, 11.5},
     11.3,
     {10.1, 10.2, 10.3, 10.4, 10.5},
     10.3,
     CompareVerdict::kSlower,
     true,
     kSeparatedFiveAndFive,
     0},
    // Overlapping runs whose medians are 4 % apart: the rank test, not the
    // floor, decides.
    {"five runs each, overlapping, medians 4 % apart",
     {10.0, 10.5, 11.0, 11.5, 12.0},
     11.0,
     {10.2, 10.9, 11.44, 11.8, 12.3},
     11.44,
     CompareVerdict::kSame,
     true,
     -1,
     0},
    // Six against six, a 0.9 % shift that never overlaps: significant, though
    // far below the floor a single run would need.
    {"six runs each, small but consistent",
     {11.00, 11.01, 11.02, 11.03, 11.04, 11.05},
     11.025,
     {11.10, 11.11, 11.12, 11.13, 11.14, 11.15},
     11.125,
     CompareVerdict::kFaster,
     true,
     2.0 / 924.0,
     0},
};

TEST(CompareScores, VerdictFollowsTheRunsAndTheirNoise) {
  for (const VerdictCase& c : kVerdictCases) {
    SCOPED_TRACE(c.what);
    const ScoreComparison comparison = CompareScores(MadeUp("a", c.first_runs, c.first_score),
                                                     MadeUp("b", c.other_runs, c.other_score));
    EXPECT_EQ(CompareVerdictText(comparison.verdict), CompareVerdictText(c.verdict));
    EXPECT_EQ(comparison.rank_test, c.rank_test);
    EXPECT_EQ(comparison.runs, c.other_runs.size());
    EXPECT_EQ(comparison.first_runs, c.first_runs.size());
    EXPECT_NEAR(comparison.difference, c.other_score / c.first_score - 1.0, 1e-12);
    if (c.rank_test && c.p_value >= 0) {
      EXPECT_NEAR(comparison.p_value, c.p_value, 1e-12);
    } else if (c.rank_test) {
      EXPECT_GE(comparison.p_value, kRankTestSignificance);
    }
    if (!c.rank_test) {
      EXPECT_NEAR(comparison.noise_floor, c.noise_floor, 1e-12);
      EXPECT_EQ(comparison.floor_from_spread, c.noise_floor > kNoiseFloor);
    }
  }
}

TEST(CompareScores, ResultWithoutRunsCountsAsOneRun) {
  const ScoreComparison comparison = CompareScores(MadeUp("a", {}, 10.0), MadeUp("b", {}, 9.0));
  EXPECT_EQ(comparison.runs, 1u);
  EXPECT_EQ(comparison.first_runs, 1u);
  EXPECT_EQ(comparison.verdict, CompareVerdict::kSlower);
}

TEST(CompareScores, NoScoreGivesNoDifference) {
  const ScoreComparison comparison = CompareScores(MadeUp("a", {}, 0.0), MadeUp("b", {}, 9.0));
  EXPECT_EQ(comparison.verdict, CompareVerdict::kSame);
  EXPECT_EQ(comparison.difference, 0.0);
}

TEST(ComparisonJson, HoldsTheTablesAndTheVerdicts) {
  std::vector<ComparedResult> results = {MadeUp("before", {10.1, 10.2, 10.3, 10.4, 10.5}, 10.3),
                                         MadeUp("after", {10.0, 9.9, 9.8, 9.7, 9.6}, 9.8),
                                         MadeUp("single", {10.4}, 10.4)};
  results[1].stage_ms[0] = 2.0;
  results[2].health.clear();
  const nlohmann::json json = nlohmann::json::parse(ComparisonJson(results));
  ASSERT_EQ(json["results"].size(), 3u);
  const nlohmann::json& first = json["results"][0];
  EXPECT_EQ(first["label"], "before");
  EXPECT_EQ(first["cpu_model"], "AMD EPYC");
  EXPECT_EQ(first["version"], "0.1.0");
  EXPECT_EQ(first["zlib_version"], "1.2.13");
  EXPECT_DOUBLE_EQ(first["ratio"].get<double>(), 1.0);
  EXPECT_TRUE(first["against_first"].is_null());
  EXPECT_EQ(first["run_scores"].size(), 5u);
  EXPECT_DOUBLE_EQ(first["stage_ms"]["round"].get<double>(), 52.0);

  const nlohmann::json& after = json["results"][1];
  EXPECT_NEAR(after["ratio"].get<double>(), 9.8 / 10.3, 1e-12);
  EXPECT_DOUBLE_EQ(after["stage_ratio"]["fill"].get<double>(), 2.0);
  EXPECT_EQ(after["against_first"]["verdict"], "slower");
  EXPECT_EQ(after["against_first"]["method"], "mann_whitney_u");
  EXPECT_NEAR(after["against_first"]["p_value"].get<double>(), kSeparatedFiveAndFive, 1e-12);
  EXPECT_TRUE(after["against_first"]["noise_floor_percent"].is_null());

  const nlohmann::json& single = json["results"][2];
  EXPECT_TRUE(single["health"].is_null());
  EXPECT_EQ(single["against_first"]["verdict"], "same within noise");
  EXPECT_EQ(single["against_first"]["method"], "noise_floor");
  EXPECT_TRUE(single["against_first"]["p_value"].is_null());
  // The first's five runs span 0.4 around 10.3: 3.88 %, above the 3 % floor.
  EXPECT_NEAR(single["against_first"]["noise_floor_percent"].get<double>(), 40.0 / 10.3, 1e-9);
  EXPECT_EQ(single["against_first"]["runs"], 1);
  EXPECT_EQ(single["against_first"]["first_runs"], 5);
}

}  // namespace
