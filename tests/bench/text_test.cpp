// The text helpers of the result line: number to text and joining texts.
#include "bench/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/bench/emulator.h"

namespace {

TEST(NumberToText, WritesThirteenSignificantDigitsWithADotInAnyLocale) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.9901000000000001, "0.9901"}, {10000.0001, "10000.0001"},     {0.0, "0"}, {-1.5, "-1.5"},
      {123.4401, "123.4401"},         {1.0 / 3.0, "0.3333333333333"}, {2.0, "2"}, {1e20, "1e+20"},
  };
  // A desktop session in a German or French locale still gets a decimal point,
  // although printf there writes a comma.
  const char* const locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8"};
  for (const char* locale : locales) {
    const bool installed = std::setlocale(LC_ALL, locale) != nullptr;
    // The compiled locales are this machine's, in its byte order; the
    // s390x C library cannot load them.
    if (!installed && kUnderEmulator) {
      GTEST_SKIP() << locale << ": the emulated C library cannot load this machine's locales";
    }
    ASSERT_TRUE(installed) << locale << " is not installed";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_EQ(std::string(printed), std::string(locale) == "C" ? "1.5" : "1,5") << locale;
    for (const auto& c : cases) {
      EXPECT_EQ(std::string(NumberToText(c.value)), c.text) << c.value << " in " << locale;
    }
  }
  std::setlocale(LC_ALL, "C");
}

TEST(ConcatTexts, JoinsInOrderAndTakesAbsentTextsAsEmpty) {
  EXPECT_EQ(std::string(ConcatTexts({"a", std::string_view(), "bc", "", "d"})), "abcd");
  EXPECT_EQ(std::string(ConcatTexts({})), "");
}

}  // namespace
