// The pictures: values that are not finite never reach a drawing, large
// series are thinned, a history of 1,000 runs stays small, calendar times.
#include "html/charts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "html/page.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each byte goes through unsigned char because std::tolower is undefined on the negative chars
// that UTF-8 bytes become. Lowercasing first lets a single search catch "NaN", "nan" and "Inf".
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The markup between the first "<svg" and the last "</svg>".
std::string SvgOf(const std::string& page) {
  // rfind takes the last closing tag, so a page with several pictures yields all of them and the
  // markup between them. The result stops before that last "</svg>", and it is empty when either
  // tag is missing.
  const std::size_t begin = page.find("<svg");
  const std::size_t end = page.rfind("</svg>");
  if (begin == std::string::npos || end == std::string::npos) return {};
  return page.substr(begin, end - begin);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // Searching again from at + 1 also counts matches that overlap.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Drawing numbers never read "nan" or "inf": no attribute of a drawing
// holds them, and no text in the page does.
void ExpectNoNonFinite(const std::string& page) {
  // The whole lowercased page is searched, so these words fail the test in any case and anywhere,
  // whether in text or in attributes.
  const std::string lower = Lower(page);
  EXPECT_EQ(lower.find("nan"), std::string::npos);
  EXPECT_EQ(lower.find("inf"), std::string::npos);
}

TEST(Charts, LeaveOutValuesThatAreNotFiniteAndSaySo) {
  struct Case {
    const char* name;
    std::function<void(html::Writer&)> draw;
    const char* note;
  };
  // Each case pairs a drawing with a note the page must contain about the values left out. In the
  // first case three of the six rates are not finite, yet the note says 4, so the huge but finite
  // 1e300 is left out too.
  const Case cases[] = {
      {"rate",
       [](html::Writer& out) {
         html::WriteRateChart(out, {"Rate",
                                    "rounds/s",
                                    "round",
                                    {400.0, kNan, 410.0, kInf, -kInf, 1e300},
                                    405.0,
                                    398.0,
                                    412.0});
       },
       "4 values were"},
      {"rate, statistics not finite",
       [](html::Writer& out) {
         // The rates are finite and only the statistics are not. The empty note is found at
         // position 0 of any page, so this case checks only that a picture still appears with no
         // nan or inf in it.
         html::WriteRateChart(out,
                              {"Rate", "rounds/s", "round", {400.0, 410.0}, kNan, kInf, -kInf});
       },
       ""},
      {"histogram",
       [](html::Writer& out) {
         html::WriteHistogram(out, {"Times", "round time", "ms", "rounds", {2.0, kNan, 2.5, kInf}});
       },
       "2 values were"},
      {"bars",
       [](html::Writer& out) {
         // Bar a has a value that is not finite, and bar b has a low that is not finite and a high
         // that is infinite. The reference is infinite as well, yet the note counts exactly one
         // value.
         html::WriteBarChart(
             out, {"Bars",
                   "score",
                   "rounds/s",
                   "spread",
                   {{"a", kNan, 1.0, 2.0, true, "slow"}, {"b", 5.0, kNan, kInf, false, ""}},
                   kInf,
                   "reference",
                   1});
       },
       "1 value was"},
      {"history",
       [](html::Writer& out) {
         // The first point's score is NaN and the third's is negative infinity, which makes the
         // two values noted.
         html::WriteHistoryChart(out, {"History",
                                       "score",
                                       "rounds/s",
                                       {{0, kNan, html::RunKind::kWindow, true, ""},
                                        {1700000000, 12.5, html::RunKind::kCommand, false, ""},
                                        {1700000600, -kInf, html::RunKind::kCommand, false, ""}},
                                       1});
       },
       "2 values were"},
  };
  // Each case gets its own Writer, so one case's markup cannot satisfy another case's checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    html::Writer out;
    c.draw(out);
    const std::string page = out.Finish();
    ExpectNoNonFinite(page);
    EXPECT_FALSE(SvgOf(page).empty());
    EXPECT_NE(page.find(c.note), std::string::npos);
  }
}

// When nothing is drawable, each of the four calls writes a sentence ending "to draw." in place of
// an svg. A rate series made only of NaN and infinity counts as empty, just like the empty lists.
TEST(Charts, NothingDrawableGivesAWordNotAPicture) {
  html::Writer out;
  html::WriteRateChart(out, {"Rate", "rounds/s", "round", {kNan, kInf}, kNan, kNan, kNan});
  html::WriteHistogram(out, {"Times", "round time", "ms", "rounds", {}});
  html::WriteBarChart(out, {"Bars", "score", "", "", {}, std::nullopt, "", 1});
  html::WriteHistoryChart(out, {"History", "score", "", {}, 1});
  const std::string page = out.Finish();
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_EQ(Count(page, "to draw."), 4u);
  ExpectNoNonFinite(page);
}

TEST(RateChart, ThinsTwentyThousandRoundsToItsColumns) {
  std::vector<double> rates;
  // The rates cycle through 400 to 406 by i % 7, with one dip at round 15000. For the picture to
  // stay under 60 elements and 20000 bytes, the 20000 rounds must be grouped into columns.
  for (int i = 0; i < 20000; ++i) rates.push_back(400.0 + (i % 7) - (i == 15000 ? 100.0 : 0.0));
  html::Writer out;
  html::WriteRateChart(out, {"Rate", "rounds/s", "round", rates, 403.0, 400.0, 406.0});
  const std::string page = out.Finish();
  const std::string svg = SvgOf(page);
  EXPECT_LT(Count(svg, "<"), 60u) << "elements in the picture";
  EXPECT_LT(svg.size(), 20000u);
  // The group around round 15000 still shows its dip to 306 (400 + 15000 % 7 - 100) in the table.
  EXPECT_NE(page.find("306.0"), std::string::npos);
  // The expected row count depends on kMaxRateColumns and not on the 20000 rounds, which shows
  // that the table is thinned as well as the picture.
  EXPECT_EQ(Count(page, "<tr>"), 1 + 4 + 1 + html::kMaxRateColumns);  // heads and rows
}

TEST(Histogram, BinsTwentyThousandTimesAndSetsStallsApart) {
  std::vector<double> times;
  // The times run from 2.000 to 2.399 ms in 400 steps. The ten 50 ms stalls are 10 of 20010
  // values, which lies past the 99.5th percentile, so they are reported as "10 longer" rather than
  // stretching the bins.
  for (int i = 0; i < 20000; ++i) times.push_back(2.0 + 0.001 * (i % 400));
  for (int i = 0; i < 10; ++i) times.push_back(50.0);  // stalls, past the 99.5th percentile
  html::Writer out;
  html::WriteHistogram(out, {"Times", "round time", "ms", "rounds", times});
  const std::string page = out.Finish();
  EXPECT_LT(Count(SvgOf(page), "<"), 80u);
  EXPECT_NE(page.find("10 longer"), std::string::npos);
  // Every time is counted once: the count cells of the bins add up.
  const std::size_t table = page.find("Values per bin");
  ASSERT_NE(table, std::string::npos);
  std::size_t total = 0;
  // Every row after the "Values per bin" heading contributes the number in its last numeric cell.
  // Rows without one, such as the header, are skipped. The sum must equal all 20010 times, so the
  // stalls must be counted somewhere in the table too.
  for (std::size_t at = page.find("<tr>", table); at != std::string::npos;
       at = page.find("<tr>", at + 1)) {
    const std::size_t row_end = page.find("</tr>", at);
    const std::size_t last = page.rfind("<td class=\"num\">", row_end);
    if (last == std::string::npos || last < at) continue;
    // 16 is the length of <td class="num">. std::stoul stops at the first non-digit, so the
    // closing tag that follows does not matter.
    total += std::stoul(page.substr(last + 16));
  }
  EXPECT_EQ(total, times.size());
}

// The flagged bar must carry both the "▲ slow" word and a hatched pattern fill, so that it can be
// read without colour.
TEST(BarChart, MarksBarsWithAWordAndAPatternNotOnlyAColour) {
  html::Writer out;
  html::WriteBarChart(out, {"Per CPU",
                            "score",
                            "rounds/s",
                            "spread",
                            {{"CPU 0", 410.0, 400.0, 420.0, false, ""},
                             {"CPU 1", 300.0, 290.0, 310.0, true, "slow"}},
                            405.0,
                            "median of all CPUs",
                            1});
  const std::string page = out.Finish();
  EXPECT_EQ(Count(page, "▲ slow"), 2u);  // beside the bar and in the table
  EXPECT_NE(page.find("<pattern"), std::string::npos);
  EXPECT_NE(page.find("fill=\"url(#hatch-"), std::string::npos);
  EXPECT_NE(page.find("median of all CPUs"), std::string::npos);
}

// Two sides 3 % apart: as dots on an axis over their own range, not bars
// from zero that would hide the spread.
TEST(BarChart, DotsNeedNotStartAtZero) {
  html::Writer out;
  html::WriteBarChart(out, {"Sides",
                            "score",
                            "rounds/s",
                            "lowest to highest run",
                            {{"baseline", 412.3, 401.0, 420.6, false, ""},
                             {"candidate", 398.8, 380.2, 417.9, true, "slower"}},
                            std::nullopt,
                            "",
                            1,
                            /*from_zero=*/false});
  // Dots replace bars, and the axis carries a 380 label but no 0 label, so it spans the data's own
  // range, whose lowest value is 380.2, rather than starting at zero.
  const std::string svg = SvgOf(out.Finish());
  EXPECT_NE(svg.find("class=\"dots\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"mark-warn\""), std::string::npos);
  EXPECT_NE(svg.find("▲ slower"), std::string::npos);
  EXPECT_EQ(svg.find("class=\"bar\""), std::string::npos);
  EXPECT_EQ(svg.find(">0</text>"), std::string::npos) << "the axis starts at zero";
  EXPECT_NE(svg.find(">380</text>"), std::string::npos);
}

TEST(HistoryChart, ThousandRunsGiveASmallPage) {
  std::vector<html::HistoryPoint> points;
  for (int i = 0; i < 1000; ++i) {
    // Runs are 63000 s apart. Runs with i % 10 == 3 are window runs, 100 in all. Runs with i % 25
    // == 7 are disturbed, 40 in all. The remaining 900 are command runs.
    points.push_back({1704067200 + i * 63000LL, 950.0 + (i % 13),
                      i % 10 == 3 ? html::RunKind::kWindow : html::RunKind::kCommand, i % 25 == 7,
                      "--seconds 60 --threads 2"});
  }
  html::Page page("History");
  html::WriteHistoryChart(page.body(), {"Score over time", "score", "rounds/s", points, 1});
  const std::string text = page.Finish();
  // The whole page must stay under 300 KiB even though each command run and each disturbed run
  // leaves its word in the page, 900 and 40 times.
  EXPECT_LT(text.size(), 300u * 1024u) << "bytes";
  // Four kinds of mark, each one path, whatever the number of runs.
  EXPECT_LT(Count(SvgOf(text), "<"), 60u);
  EXPECT_EQ(Count(text, "■ command"), 900u);
  EXPECT_EQ(Count(text, "▲ disturbed"), 40u);
}

TEST(FormatTime, KnownDates) {
  // Seconds since 1970 of well-known instants.
  EXPECT_EQ(html::FormatTime(0), "1970-01-01 00:00");
  // One second before zero must give the previous minute, so negative times round down rather than
  // toward zero.
  EXPECT_EQ(html::FormatTime(-1), "1969-12-31 23:59");
  EXPECT_EQ(html::FormatTime(951782400), "2000-02-29 00:00");
  EXPECT_EQ(html::FormatTime(1700000000), "2023-11-14 22:13");
}

TEST(Page, IsSelfContained) {
  // The title and subtitle hold characters that must be escaped, and the title is checked in both
  // <title> and <h1>.
  html::Page page("Title <b>", "sub & title");
  const std::string text = page.Finish();
  EXPECT_EQ(text.rfind("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">", 0), 0u);
  EXPECT_NE(text.find("<title>Title &lt;b&gt;</title>"), std::string::npos);
  EXPECT_NE(text.find("<h1>Title &lt;b&gt;</h1>"), std::string::npos);
  EXPECT_NE(text.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(text.find("prefers-color-scheme:dark"), std::string::npos);
  EXPECT_NE(text.find("@media print"), std::string::npos);
  // The content security policy permits only inline style, and its single quotes appear as &#39;
  // because the attribute is escaped. The loop below checks that nothing the policy would block is
  // present: no scripts, outside links, sources or imported styles.
  EXPECT_NE(text.find("content=\"default-src &#39;none&#39;; style-src &#39;unsafe-inline&#39;\""),
            std::string::npos);
  for (const char* absent :
       {"<script", "http:", "https:", "src=", "href=", "@import", "url(http"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  // 16 is the length of the closing body and html tags together with their two newlines.
  EXPECT_EQ(text.substr(text.size() - 16), "</body>\n</html>\n");
}

}  // namespace
