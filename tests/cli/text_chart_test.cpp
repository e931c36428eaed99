// Display widths, padding, bars and sparklines in terminal text.
#include "cli/text_chart.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(DisplayWidth, CountsColumnsNotBytes) {
  const struct {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"Mann–Whitney", 12},  // an en dash is one column
      {"硬件速度测试", 12},  // CJK ideographs are two
      {"１２", 4},           // fullwidth digits are two
      {"█▏", 2},             // block elements are one
      {"\xE7\xA1", 2},       // a cut sequence: one column a byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayWidth(c.text), c.width);
  }
}

TEST(Padding, FillsToTheDisplayWidth) {
  EXPECT_EQ(PadRight("硬件", 6), "硬件  ");
  EXPECT_EQ(PadLeft("硬件", 6), "  硬件");
  EXPECT_EQ(PadRight("toolong", 3), "toolong");
  EXPECT_EQ(PadLeft("8.19", 6), "  8.19");
}

TEST(TextTable, ColumnsAsWideAsTheirWidestCell) {
  const std::string table =
      TextTable({{"name", "score", "note"}, {"硬件", "11.36", ""}, {"b", "8.2", "slow core"}},
                {false, true, false});
  EXPECT_EQ(table,
            "name  score  note\n"
            "硬件  11.36\n"
            "b       8.2  slow core\n");
}

TEST(HorizontalBar, EighthsOfAColumn) {
  const struct {
    double fraction;
    std::string bar;
  } cases[] = {
      {1.0, Repeat("█", 4)},
      {2.0, Repeat("█", 4)},  // clamped
      {0.5, Repeat("█", 2) + "  "},
      {0.5 + 3.0 / 32, Repeat("█", 2) + "▍ "},  // 2 columns and 3 eighths of 4
      {0.001, "▏   "},                          // above zero shows
      {0.0, "    "},
      {-1.0, "    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(HorizontalBar(c.fraction, 4), c.bar);
  }
}

TEST(Sparkline, FlatRunsLookFlatAndA5PerCentDipIsVisible) {
  struct Case {
    std::vector<double> rates;
    const char* line;
  };
  const Case cases[] = {
      {{20, 20, 20, 20}, "▆▆▆▆"},
      {{20, 20.2, 19.8, 20.1, 19.9}, "▆▆▆▆▆"},  // within half a step
      {{20, 20, 19, 20, 20}, "▆▆▄▆▆"},          // 5 % down: two blocks lower
      {{20, 20, 20.7, 20, 20}, "▆▆▇▆▆"},        // 3.5 % up
      {{20, 20, 10, 30, 20}, "▆▆▁█▆"},          // beyond the scale: its ends
      {{0, 0}, "▁▁"},
      {{}, ""},
      {{11.36, 8.19, 22.9}, "▆▁█"},  // a disturbed run and one of two threads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Sparkline(c.rates, 0.03), c.line);
  }
}

}  // namespace
