// Results side by side for people: the tables, the verdict lines and the
// bar chart, over results made up in the test.
#include "cli/comparison_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/results/made_up_result.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Substring search stands in for exact comparison, so each check pins only the lines it names and
// the rest of the report can change freely.
TEST(ComparisonText, TablesVerdictsAndBars) {
  // The first result is the baseline that every ratio and verdict is taken against: busy's 8.19 /
  // 11.36 gives 0.721 and other's 11.5 / 11.36 gives 1.012 in the ratio column.
  std::vector<ComparedResult> results = {MadeUp("idle.json", {11.36}, 11.36),
                                         MadeUp("busy.json", {8.19}, 8.19),
                                         MadeUp("other.json", {11.5}, 11.5)};
  // A health that is not clean is printed in full in the health column, and it turns busy's
  // verdict into "could not judge" instead of a speed comparison.
  results[1].health = "disturbed: the round thread ran 71 % of the time";
  results[1].stage_ms[3] = 66.0;  // compress twice as slow
  // A different CPU and two threads make other.json not comparable with the baseline, yet it still
  // gets its table rows and its bar.
  results[2].cpu_model = "Intel(R) Core(TM) i7";
  results[2].threads = 2;
  const std::string text = ComparisonText(results);

  // Columns are padded to the widest entry, "other.json" plus two spaces; scores are right-aligned
  // and printed without trailing zeros, so 11.5 stands as " 11.5".
  EXPECT_TRUE(Has(text,
                  "result      CPU                   threads  version  zlib    score  ratio  "
                  "health\n"))
      << text;
  EXPECT_TRUE(Has(text,
                  "idle.json   AMD EPYC                    1  0.1.0    1.2.13  11.36  1.000  "
                  "clean\n"))
      << text;
  EXPECT_TRUE(Has(text,
                  "busy.json   AMD EPYC                    1  0.1.0    1.2.13   8.19  0.721  "
                  "disturbed: the round thread ran 71 % of the time\n"))
      << text;
  EXPECT_TRUE(Has(text,
                  "other.json  Intel(R) Core(TM) i7        2  0.1.0    1.2.13   11.5  1.012  "
                  "clean\n"))
      << text;

  // Each result after the first adds its own ratio column against the first.
  EXPECT_TRUE(Has(text, "stage       idle.json  busy.json  ratio  other.json  ratio\n")) << text;
  EXPECT_TRUE(Has(text, "compress       33.000     66.000  2.000      33.000  1.000\n")) << text;
  // Only compress changed, yet round rises by the same 33 ms, from 52 to 85, giving 85 / 52 =
  // 1.635.
  EXPECT_TRUE(Has(text, "round          52.000     85.000  1.635      52.000  1.000\n")) << text;

  // A disturbed side cannot be judged, and a run of two threads is not
  // compared with one of one.
  EXPECT_TRUE(Has(text,
                  "busy.json against idle.json: could not judge: busy.json was disturbed: the "
                  "round thread ran 71 % of the time\n"))
      << text;
  EXPECT_TRUE(Has(text,
                  "other.json against idle.json: not comparable: idle.json is a run of 1 thread, "
                  "other.json a run of 2 threads\n"))
      << text;

  // The best score has the longest bar, 40 full blocks; the first is marked.
  const std::string full_bar = [] {
    // A block is a multibyte character, so the bar is built by appending rather than with
    // std::string(40, c).
    std::string bar;
    for (int i = 0; i < 40; ++i) bar += "█";
    return bar;
  }();
  // 11.5 is the highest score, so its bar is the full width, and three spaces separate the bar
  // from the score.
  EXPECT_TRUE(Has(text, "\nother.json  " + full_bar + "   11.5\n")) << text;
  EXPECT_TRUE(Has(text, "\nidle.json   ")) << text;
  EXPECT_TRUE(Has(text, "  11.36  (first)\n")) << text;
  // 8.19 / 11.5 of 40 columns is 28.49: 28 full blocks and four eighths.
  std::string busy_bar;
  for (int i = 0; i < 28; ++i) busy_bar += "█";
  // The busy bar is 29 columns wide, so 11 spaces pad it to the 40 columns of the full bar and the
  // scores line up.
  busy_bar += "▌";
  EXPECT_TRUE(Has(text, "\nbusy.json   " + busy_bar + std::string(11, ' ') + "   8.19\n")) << text;
}

// Every "after" run beats every "before" run, so U is 0 and the two-sided exact p is 2 / C(10, 5)
// = 2 / 252 = 0.0079; the +9.7 % is 11.3 / 10.3 − 1 on the medians.
TEST(ComparisonText, RankTestLineGivesThePValue) {
  const std::vector<ComparedResult> results = {
      MadeUp("before", {10.1, 10.2, 10.3, 10.4, 10.5}, 10.3),
      MadeUp("after", {11.1, 11.2, 11.3, 11.4, 11.5}, 11.3),
      MadeUp("again", {10.0, 10.35, 10.3, 10.6, 10.25}, 10.3)};
  const std::string text = ComparisonText(results);
  EXPECT_TRUE(Has(text,
                  "after against before: faster, +9.7 % (p = 0.0079 < 0.01; Mann–Whitney U "
                  "test over 5 runs against 5)\n"))
      << text;
  // "again" has the same median, 10.3, so the change is +0.0 %; its runs mix with the baseline's,
  // and only the text around the p-value is matched because its digits are not pinned.
  EXPECT_TRUE(Has(text, "again against before: same within noise, +0.0 % (p = ")) << text;
  EXPECT_TRUE(Has(text, ", not below 0.01; Mann–Whitney U test over 5 runs against 5)\n")) << text;
}

// "硬件" is two wide characters but six UTF-8 bytes, so padding by bytes would give the label 11
// columns; its 4 display columns plus ".json" must count as 9.
TEST(ComparisonText, WideLabelsKeepTheColumnsAligned) {
  const std::vector<ComparedResult> results = {MadeUp("硬件.json", {11.0}, 11.0),
                                               MadeUp("b.json", {11.0}, 11.0)};
  const std::string text = ComparisonText(results);
  // "硬件.json" takes 9 columns, as many as "b.json" padded with 3 spaces.
  EXPECT_TRUE(Has(text, "\n硬件.json  AMD EPYC")) << text;
  EXPECT_TRUE(Has(text, "\nb.json     AMD EPYC")) << text;
}

// With a single result there is no baseline, so neither verdict lines nor the "(first)" mark
// appear.
TEST(ComparisonText, OneResultHasNoVerdict) {
  const std::vector<ComparedResult> results = {MadeUp("only.json", {11.0}, 11.0)};
  const std::string text = ComparisonText(results);
  EXPECT_FALSE(Has(text, " against ")) << text;
  EXPECT_FALSE(Has(text, "(first)")) << text;
}

}  // namespace
