// Results each against the first: the verdict's rule and the JSON form of a
// comparison, over results made up in the test.
#include "results/comparison.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

#include "made_up_result.h"
#include "results/result_json.h"

namespace {

// One comparison of a made-up first result against a made-up other, with what CompareResults must
// report. rank_test says whether the rank test or the noise floor is expected to decide.
struct VerdictCase {
  const char* what;
  std::vector<double> first_runs;
  double first_score;
  std::vector<double> other_runs;
  double other_score;
  Judgement verdict;
  bool rank_test;
  double p_value;      // expected with the rank test (negative: only "not below 0.01")
  double noise_floor;  // expected without it
};

// Exact p of two fully separated samples of five: 2 / C(10, 5) = 2 / 252.
constexpr double kSeparatedFiveAndFive = 2.0 / 252.0;

// In these rows the expected floor is 0.03 where each side has one run, and otherwise the wider
// side's spread, its highest minus its lowest run over its score: runs of 10.76 to 11.24 around
// 11.09 give 0.48 / 11.09 = 4.33 %. The rank test is expected here only when both sides have at
// least five runs; five against four still uses the floor. Six fully separated runs against six
// give 2 / C(12, 6) = 2 / 924.
const VerdictCase kVerdictCases[] = {
    {"one run each, 1.2 % apart: within the floor",
     {11.36},
     11.36,
     {11.50},
     11.50,
     Judgement::kSame,
     false,
     0,
     0.03},
    {"one run each, 4.5 % faster",
     {11.0},
     11.0,
     {11.495},
     11.495,
     Judgement::kFaster,
     false,
     0,
     0.03},
    {"one run each, 28 % slower", {11.36}, 11.36, {8.19}, 8.19, Judgement::kSlower, false, 0, 0.03},
    // The first's three runs span 10.76 to 11.24 around 11.09: 4.33 %, more
    // than the floor, so a difference of 3.7 % is still noise.
    {"noisy runs raise the floor",
     {10.76, 11.09, 11.24},
     11.09,
     {11.5},
     11.5,
     Judgement::kSame,
     false,
     0,
     0.48 / 11.09},
    {"the other side's spread counts too",
     {11.0},
     11.0,
     {10.4, 10.5, 11.0},
     10.5,
     Judgement::kSame,
     false,
     0,
     0.6 / 10.5},
    {"five runs against four: still the floor",
     {10.1, 10.2, 10.3, 10.4, 10.5},
     10.3,
     {11.1, 11.2, 11.3, 11.4},
     11.25,
     Judgement::kFaster,
     false,
     0,
     0.4 / 10.3},
    {"five runs each, fully separated: faster",
     {10.1, 10.2, 10.3, 10.4, 10.5},
     10.3,
     {11.1, 11.2, 11.3, 11.4, 11.5},
     11.3,
     Judgement::kFaster,
     true,
     kSeparatedFiveAndFive,
     0},
    {"five runs each, fully separated: slower",
     {11.1, 11.2, 11.3, 11.4, 11.5},
     11.3,
     {10.1, 10.2, 10.3, 10.4, 10.5},
     10.3,
     Judgement::kSlower,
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
     Judgement::kSame,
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
     Judgement::kFaster,
     true,
     2.0 / 924.0,
     0},
};

// For each row the difference must be other / first - 1 (11.495 / 11.0 - 1 = 4.5 %), and runs and
// first_runs must count each side's runs.
TEST(CompareResults, VerdictFollowsTheRunsAndTheirNoise) {
  for (const VerdictCase& c : kVerdictCases) {
    SCOPED_TRACE(c.what);
    const ResultComparison comparison = CompareResults(MadeUp("a", c.first_runs, c.first_score),
                                                       MadeUp("b", c.other_runs, c.other_score));
    EXPECT_EQ(VerdictWord(comparison.verdict.judgement), VerdictWord(c.verdict));
    EXPECT_EQ(comparison.rank_test, c.rank_test);
    EXPECT_EQ(comparison.runs, c.other_runs.size());
    EXPECT_EQ(comparison.first_runs, c.first_runs.size());
    EXPECT_NEAR(comparison.verdict.difference, c.other_score / c.first_score - 1.0, 1e-12);
    // A negative expected p only says the test finds nothing. The p must then be at or above
    // kRankSignificance, as in the overlapping row whose medians differ by 4 %.
    if (c.rank_test && c.p_value >= 0) {
      EXPECT_NEAR(comparison.p_value, c.p_value, 1e-12);
    } else if (c.rank_test) {
      EXPECT_GE(comparison.p_value, kRankSignificance);
    }
    // The floor is checked only when the rank test is not expected. The reason named must be the
    // runs' spread exactly when the expected floor exceeds kMachineNoiseShare.
    if (!c.rank_test) {
      EXPECT_NEAR(comparison.verdict.resolvable, c.noise_floor, 1e-12);
      EXPECT_EQ(comparison.verdict.resolvable_by == "the spread of the repeated runs",
                c.noise_floor > kMachineNoiseShare);
    }
  }
}

// With no run scores, each side is taken as one run of its score, so 9.0 against 10.0, a 10 %
// drop, is judged slower.
TEST(CompareResults, ResultWithoutRunsCountsAsOneRun) {
  const ResultComparison comparison = CompareResults(MadeUp("a", {}, 10.0), MadeUp("b", {}, 9.0));
  EXPECT_EQ(comparison.runs, 1u);
  EXPECT_EQ(comparison.first_runs, 1u);
  EXPECT_EQ(comparison.verdict.judgement, Judgement::kSlower);
}

// A first score of 0 gives no ratio to take: the difference is reported as 0 and the verdict as
// same, even though the other side scored 9.
TEST(CompareResults, NoScoreGivesNoDifference) {
  const ResultComparison comparison = CompareResults(MadeUp("a", {}, 0.0), MadeUp("b", {}, 9.0));
  EXPECT_EQ(comparison.verdict.judgement, Judgement::kSame);
  EXPECT_EQ(comparison.verdict.difference, 0.0);
}

// The settings and health the rules read from a result: unlike thread
// counts or per-core against a whole-machine run are not compared, a
// disturbed side cannot be judged, and one round's worth at 2 s is no
// difference.
TEST(CompareResults, UnlikeDisturbedAndOneRoundApart) {
  struct Case {
    const char* what;
    std::function<void(ComparedResult&, ComparedResult&)> change;
    Judgement judgement;
    const char* why;  // a part of the why, or of the first warning
  };
  // Each case alters two results that start alike, both scoring 10.0. The expected why is matched
  // against the verdict's why followed by its first warning, so an empty why matches any text.
  const Case cases[] = {
      {"one thread against two", [](ComparedResult&, ComparedResult& b) { b.threads = 2; },
       Judgement::kNotComparable, "a is a run of 1 thread, b a run of 2 threads"},
      {"per core against a whole-machine run",
       [](ComparedResult&, ComparedResult& b) { b.per_core = true; }, Judgement::kNotComparable,
       "b a per-core run"},
      {"the first disturbed",
       [](ComparedResult& a, ComparedResult&) {
         a.health = "disturbed";
         a.health_reason = "the rate fell 22 % for 0.4 s at 2.2 s";
       },
       Judgement::kInconclusive, "a was disturbed: the rate fell 22 % for 0.4 s at 2.2 s"},
      {"40 rounds against 39 in 2 s",
       [](ComparedResult& a, ComparedResult& b) {
         // A 2.5 % drop (11.7 / 12.0) between runs of 2 s, which this case expects to be judged
         // the same rather than slower.
         a.seconds = b.seconds = 2;
         a.score = 12.0;
         b.score = 11.7;
       },
       Judgement::kSame, ""},
      {"different effective speeds",
       [](ComparedResult& a, ComparedResult& b) {
         // Differing effective speeds leave the verdict the same, but they must raise a warning
         // that names both speeds.
         a.effective_speed = 3.49;
         b.effective_speed = 2.86;
       },
       Judgement::kSame, "they ran at different effective speeds: 3.49 against 2.86"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComparedResult a = MadeUp("a", {}, 10.0);
    ComparedResult b = MadeUp("b", {}, 10.0);
    c.change(a, b);
    const Verdict verdict = CompareResults(a, b).verdict;
    EXPECT_EQ(verdict.judgement, c.judgement);
    const std::string said = verdict.why + (verdict.warnings.empty() ? "" : verdict.warnings[0]);
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
  }
}

// The second result's five runs all lie below the first's five, so the rank test decides. The
// third result has a single run against five, so the noise floor decides.
TEST(ComparisonJson, HoldsTheTablesAndTheVerdicts) {
  std::vector<ComparedResult> results = {MadeUp("before", {10.1, 10.2, 10.3, 10.4, 10.5}, 10.3),
                                         MadeUp("after", {10.0, 9.9, 9.8, 9.7, 9.6}, 9.8),
                                         MadeUp("single", {10.4}, 10.4)};
  // Setting the second's first stage to 2.0 is expected to show as a fill ratio of 2.0 against the
  // first.
  results[1].stage_ms[0] = 2.0;
  // An empty health must come out as null, not as an empty string.
  results[2].health.clear();
  const nlohmann::json json = nlohmann::json::parse(ComparisonJson(results));
  ASSERT_EQ(json["results"].size(), 3u);
  const nlohmann::json& first = json["results"][0];
  EXPECT_EQ(first["label"], "before");
  EXPECT_EQ(first["cpu_model"], "AMD EPYC");
  EXPECT_EQ(first["version"], "0.1.0");
  EXPECT_EQ(first["zlib_version"], "1.2.13");
  // The first result is its own reference: a ratio of 1 and a null against_first.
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
  // When the rank test decides, the floor field is null; for the single result below, the p is
  // null instead.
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
