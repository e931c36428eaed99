#include "results/mann_whitney.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<double> x;
  std::vector<double> y;
  double u;
  double p_value;
  bool exact;
};

// Expected U and p: SciPy 1.10.1, scipy.stats.mannwhitneyu(x, y,
// alternative='two-sided'), whose statistic is the U of x.
const Case kCases[] = {
    // The smallest equal samples whose two-sided p can fall below 0.01:
    // 2 / C(10, 5) = 2 / 252.
    {"five against five, fully separated",
     {1, 2, 3, 4, 5},
     {6, 7, 8, 9, 10},
     0.0,
     0.007936507936507936,
     true},
    {"five against five, the other way round",
     {11.2, 11.5, 11.3, 11.9, 11.4},
     {10.1, 10.4, 10.2, 10.3, 10.5},
     25.0,
     0.007936507936507936,
     true},
    // Four against four can never reach 0.01: 2 / C(8, 4) = 2 / 70.
    {"four against four, fully separated",
     {1, 2, 3, 4},
     {5, 6, 7, 8},
     0.0,
     0.02857142857142857,
     true},
    {"ties use the normal approximation",
     {1, 2, 2, 3, 4},
     {2, 3, 4, 5, 5, 6},
     5.0,
     0.07794691458872482,
     false},
    {"ties in small samples",
     {3, 4, 2, 6, 2, 5},
     {9, 7, 5, 10, 6, 8},
     2.0,
     0.012591911490379705,
     false},
    {"two samples of ten use the normal approximation",
     {10.5, 10.7, 10.6, 10.9, 10.8, 11.0, 10.4, 10.65, 10.75, 10.85},
     {10.0, 10.1, 10.2, 10.3, 10.35, 10.45, 10.55, 10.15, 10.25, 10.05},
     97.0,
     0.00043963875262656454,
     false},
    {"eight against twenty is still exact",
     {1, 2, 3, 4, 5, 6, 7, 8},
     {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
     0.0,
     6.434789043484695e-07,
     true},
    {"nine against twenty is not",
     {1, 2, 3, 4, 5, 6, 7, 8, 9},
     {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
     0.0,
     2.453116056080439e-05,
     false},
    {"every value equal", {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, 12.5, 1.0, false},
};

TEST(MannWhitneyU, MatchesReferenceValues) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const RankTestResult result = MannWhitneyU(c.x, c.y);
    EXPECT_DOUBLE_EQ(result.u, c.u);
    EXPECT_NEAR(result.p_value, c.p_value, 1e-12 + 1e-9 * c.p_value);
    EXPECT_EQ(result.exact, c.exact);
  }
}

TEST(MannWhitneyU, IsSymmetricInItsSamples) {
  const std::vector<double> a{11.1, 11.4, 10.9, 11.6, 11.2, 11.3};
  const std::vector<double> b{10.8, 11.0, 11.05, 10.7, 11.15};
  const RankTestResult ab = MannWhitneyU(a, b);
  const RankTestResult ba = MannWhitneyU(b, a);
  EXPECT_DOUBLE_EQ(ab.u + ba.u, static_cast<double>(a.size() * b.size()));
  EXPECT_DOUBLE_EQ(ab.p_value, ba.p_value);
}

}  // namespace
