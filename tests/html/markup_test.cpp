// The HTML writer: escaping of text and attributes, names, numbers the same
// in every locale.
#include "html/markup.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Both the Escape test and the Writer test use this one table, so text escaping and attribute
// escaping follow the same rules.
struct EscapeCase {
  const char* input;
  const char* expected;
};

// Written by hand from HTML's rules for text and quoted attribute values.
const EscapeCase kEscapeCases[] = {
    {"plain text", "plain text"},
    {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"a & b && c", "a &amp; b &amp;&amp; c"},
    {"\"double\" 'single'", "&quot;double&quot; &#39;single&#39;"},
    {"&amp; stays text", "&amp;amp; stays text"},
    {"\" onmouseover=\"alert(1)", "&quot; onmouseover=&quot;alert(1)"},
    {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
    // Control characters and bytes that are not UTF-8 become U+FFFD.
    {"bell\x07 nul", "bell\xEF\xBF\xBD nul"},
    {"esc\x1b[31m", "esc\xEF\xBF\xBD[31m"},
    {"del\x7f", "del\xEF\xBF\xBD"},
    {"cut \xC3", "cut \xEF\xBF\xBD"},
    {"stray \x80\xBF", "stray \xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"C1 \xC2\x85", "C1 \xEF\xBF\xBD\xEF\xBF\xBD"},
    // Valid UTF-8 passes whole: Chinese, an emoji.
    {"硬件速度测试 Zorvandi", "硬件速度测试 Zorvandi"},
    {"\xF0\x9F\x92\xBB ok", "\xF0\x9F\x92\xBB ok"},
};

TEST(Escape, FollowsTheTable) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(html::Escape(c.input), c.expected) << "input: " << c.input;
  }
}

// The explicit length of 3 keeps the NUL byte, which a C string would end at; it is replaced like
// other control characters. The expected literal is split so that "b" is not read as another hex
// digit of the escape.
TEST(Escape, NulByteInsideAStringView) {
  EXPECT_EQ(html::Escape(std::string_view("a\0b", 3)),
            "a\xEF\xBF\xBD"
            "b");
}

// Element escapes both the attribute value and the text, so each input's expected form appears
// twice.
TEST(Writer, EscapesTextAndAttributesByConstruction) {
  for (const EscapeCase& c : kEscapeCases) {
    html::Writer out;
    out.Element("p", {{"title", c.input}}, c.input);
    EXPECT_EQ(out.Finish(),
              std::string("<p title=\"") + c.expected + "\">" + c.expected + "</p>\n");
  }
}

// Empty writes br without a slash, but inside an svg it closes circle with "/>". The coordinate
// 0.25 becomes "0.2", rounding half to even at one decimal.
TEST(Writer, NestsClosesAndWritesEmptyElements) {
  html::Writer out;
  out.Open("div", {{"class", "a"}});
  out.Empty("br");
  out.Open("svg", {{"viewBox", "0 0 10 10"}});
  out.Empty("circle", {{"cx", 1.5}, {"cy", 2}, {"r", 0.25}});
  // Finish closes the svg and the div.
  EXPECT_EQ(out.Finish(),
            "<div class=\"a\"><br><svg viewBox=\"0 0 10 10\"><circle cx=\"1.5\" cy=\"2\" "
            "r=\"0.2\"/></svg>\n</div>\n");
}

// element_count counts p, span and br, which gives 3. NewId returns a different id on each call
// even when the prefix is the same.
TEST(Writer, CountsElementsAndGivesUniqueIds) {
  html::Writer out;
  out.Open("p").Element("span", "x").Empty("br").Close();
  EXPECT_EQ(out.element_count(), 3u);
  EXPECT_NE(out.NewId("chart"), out.NewId("chart"));
}

struct NumberCase {
  double value;
  int decimals;
  const char* expected;
};

// Halfway values round to even: 0.5 gives 0, 2.5 gives 2 and -3.25 gives -3.2. A negative number
// that rounds to zero loses its sign, so -0.04 gives 0.0.
const NumberCase kNumberCases[] = {
    {1234.5, 1, "1234.5"},
    {1234567.25, 2, "1234567.25"},
    {0.5, 0, "0"},  // round half even
    {2.5, 0, "2"},
    {-3.25, 1, "-3.2"},
    {-0.04, 1, "0.0"},
    {-0.0, 2, "0.00"},
    {0.000123, 6, "0.000123"},
    {1e15, 0, "1000000000000000"},
};

// Numbers that are not finite show as a dash in text, while coordinates fall back to 0 so an
// attribute always holds a number. Coordinates keep at most one decimal and drop a trailing ".0".
void ExpectNumbers() {
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(html::FormatNumber(c.value, c.decimals), c.expected) << c.value;
  }
  EXPECT_EQ(html::FormatNumber(std::numeric_limits<double>::quiet_NaN(), 1), "–");
  EXPECT_EQ(html::FormatNumber(std::numeric_limits<double>::infinity(), 1), "–");
  EXPECT_EQ(html::FormatNumber(-std::numeric_limits<double>::infinity(), 1), "–");
  EXPECT_EQ(html::FormatCoordinate(12.5), "12.5");
  EXPECT_EQ(html::FormatCoordinate(3.0), "3");
  EXPECT_EQ(html::FormatCoordinate(-7.004), "-7");
  EXPECT_EQ(html::FormatCoordinate(1234.567), "1234.6");
  EXPECT_EQ(html::FormatCoordinate(-0.04), "0");
  EXPECT_EQ(html::FormatCoordinate(std::numeric_limits<double>::quiet_NaN()), "0");
  EXPECT_EQ(html::FormatCoordinate(-std::numeric_limits<double>::infinity()), "0");
}

TEST(FormatNumber, FollowsTheTable) { ExpectNumbers(); }

// A German locale writes 1234,5 and groups thousands with '.'; the report
// must not.
TEST(FormatNumber, IsTheSameInACommaDecimalLocale) {
  std::locale german;
  try {
    // A locale the system lacks makes this constructor throw, and the test is then skipped rather
    // than failed.
    german = std::locale("de_DE.UTF-8");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (Debian: locales-all)";
  }
  // Both the C++ global locale and the C library locale are switched, because formatting may go
  // through either one. Both are restored before the final check, and the EXPECTs before that
  // point do not return early, so later tests never run under this locale.
  const std::locale previous = std::locale::global(german);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // The locale is in force: the C library and iostreams write a comma.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1234.5);
  std::ostringstream stream;
  stream.imbue(german);
  stream << 1234.5;
  // comma proves the locale really took effect; without it, the number checks that follow could
  // pass without showing anything.
  const bool comma = std::string(buffer) == "1234,5" && stream.str().find(',') != std::string::npos;
  ExpectNumbers();
  html::Writer out;
  // A number written as an attribute must also keep its decimal point under this locale.
  out.Empty("rect", {{"x", 1.5}});
  EXPECT_EQ(out.Finish(), "<rect x=\"1.5\"/>");
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_TRUE(comma) << "de_DE.UTF-8 did not write a decimal comma: " << buffer;
}

}  // namespace
