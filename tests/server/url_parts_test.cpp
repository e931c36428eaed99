// The parts of a request the server parses itself: paths, queries, ids and
// scores.
#include <gtest/gtest.h>

#include "server/url_parts.h"

namespace {

// A path must start with '/' and have no empty, '.' or '..' segments, even percent-encoded ones; a
// broken escape or an encoded NUL also refuses the whole path.
TEST(UrlPartsTest, PathsSplitIntoDecodedSegments) {
  using Segments = std::vector<std::string>;
  EXPECT_EQ(PathSegments("/api/v1/groups"), (Segments{"api", "v1", "groups"}));
  EXPECT_EQ(PathSegments("/api/v1/groups/a%3Ab"), (Segments{"api", "v1", "groups", "a:b"}));
  // In a path '+' stays a plus, while a query below decodes it to a space.
  EXPECT_EQ(PathSegments("/a+b"), (Segments{"a+b"}));
  for (const char* bad : {"", "api/v1", "/", "/api//v1", "/api/v1/", "/api/../v1", "/./a", "/a%2",
                          "/a%zz", "/a%00b", "/a/%2E%2E"}) {
    EXPECT_FALSE(PathSegments(bad).has_value()) << bad;
  }
}

TEST(UrlPartsTest, QueriesGiveTheFirstValueOfEachName) {
  // A repeated name keeps its first value, and a name without '=' maps to an empty string.
  const auto query = ParseQuery("filter=ryzen+7&group=a%3Ab&filter=second&flag&=x");
  ASSERT_TRUE(query.has_value());
  EXPECT_EQ(query->at("filter"), "ryzen 7");
  EXPECT_EQ(query->at("group"), "a:b");
  EXPECT_EQ(query->at("flag"), "");
  EXPECT_FALSE(ParseQuery("a=%g0").has_value());
  EXPECT_FALSE(ParseQuery("a=%").has_value());
  EXPECT_TRUE(ParseQuery("").value().empty());
}

TEST(UrlPartsTest, IdsAreWholeNumbersFromOne) {
  EXPECT_EQ(ParseId("1"), 1);
  EXPECT_EQ(ParseId("123456789012345678"), 123456789012345678);
  // Only plain digits with no leading zero pass, and a 19-digit value is refused even though it
  // would fit in 64 bits.
  for (const char* bad : {"", "0", "01", "-1", "+1", "1.0", "1e3", "12abc", " 1",
                          "1234567890123456789", "99999999999999999999"}) {
    EXPECT_FALSE(ParseId(bad).has_value()) << bad;
  }
}

TEST(UrlPartsTest, ScoresAreFiniteAndNotNegative) {
  EXPECT_EQ(ParseScore("105.5"), 105.5);
  EXPECT_EQ(ParseScore("0"), 0.0);
  // "1e999" parses as too large for a double, so it is refused like infinity.
  for (const char* bad : {"", "-1", "nan", "inf", "1e999", "12x", "0x10", " 1"}) {
    EXPECT_FALSE(ParseScore(bad).has_value()) << bad;
  }
}

}  // namespace
