#include "results/mann_whitney.h"

#include <gtest/gtest.h>

#include <span>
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

void ExpectCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RankTestResult result = MannWhitneyU(c.x, c.y);
    EXPECT_DOUBLE_EQ(result.u, c.u);
    EXPECT_NEAR(result.p_value, c.p_value, 1e-12 + 1e-9 * c.p_value);
    EXPECT_EQ(result.exact, c.exact);
  }
}

TEST(MannWhitneyU, MatchesReferenceValues) { ExpectCases(kCases); }

// Inside the distribution, derived by hand rather than taken from a program.
// Exact: with no ties, U of x is the rank sum of x less n1 (n1 - 1) / 2, and
// each of the C(n1 + n2, n1) placements of x among the ranks is equally
// likely; the two-sided p is twice the smaller tail, P(U <= u) or P(U >= u),
// at most 1. Counting the placements with U <= u: for 5 against 5 (252 of
// them) U = 0 once and U = 1 once, so U = 1 gives 2 * 2 / 252; for 6 against
// 6 (924) U = 0, 1, 2, 3 take 1, 1, 2 and 3 placements (the partitions of u
// into at most 6 parts of at most 6), so U = 2 gives 2 * 4 / 924 and U = 3
// gives 2 * 7 / 924, the same as U = 36 - 3 = 33 on the upper side.
// Normal approximation with ties: sigma^2 = n1 n2 / 12 * ((n + 1) - T / (n (n
// - 1))) with T the sum of t^3 - t over the groups of t equal values, z =
// (|U - n1 n2 / 2| - 1/2) / sigma, p = erfc(z / sqrt 2), at most 1.
const Case kInteriorCases[] = {
    {"five against five, U = 1", {1, 2, 3, 4, 6}, {5, 7, 8, 9, 10}, 1.0, 4.0 / 252.0, true},
    {"six against six, U = 2", {1, 2, 3, 4, 5, 8}, {6, 7, 9, 10, 11, 12}, 2.0, 8.0 / 924.0, true},
    {"six against six, U = 3", {1, 2, 3, 4, 5, 9}, {6, 7, 8, 10, 11, 12}, 3.0, 14.0 / 924.0, true},
    {"six against six, U = 33 on the upper side",
     {5, 7, 9, 10, 12, 13},
     {1, 2, 3, 4, 6, 8},
     33.0,
     14.0 / 924.0,
     true},
    // P(U <= 10) = 87 / 252 for 5 against 5 (the count of partitions of 0..10
    // into at most 5 parts of at most 5: 1+1+2+3+5+7+9+11+14+16+18 = 87).
    {"five against five near the middle, U = 10",
     {1, 3, 5, 7, 9},
     {2, 4, 6, 8, 10},
     10.0,
     174.0 / 252.0,
     true},
    // One group of three equal values: T = 24, n = 10, sigma^2 = 25 / 12 *
    // (11 - 24 / 90) = 22.36111..., z = (9.5 - 0.5) / 4.728754 = 1.903250,
    // p = erfc(1.903250 / sqrt 2) = 0.0570079.
    {"a group of three ties", {1, 2, 3, 3, 5}, {3, 4, 6, 7, 8}, 3.0, 0.05700794246488544, false},
    // U = 18 = n1 n2 / 2 with ties (three groups of three equal values): z is
    // below zero, and the p of 2 P(Z >= z) > 1 is held at 1.
    {"ties at the middle", {10, 10, 11, 12, 12, 12}, {9, 10, 11, 11, 13, 14}, 18.0, 1.0, false},
};

TEST(MannWhitneyU, MatchesHandDerivedValuesInsideTheDistribution) { ExpectCases(kInteriorCases); }

TEST(MannWhitneyU, IsSymmetricInItsSamples) {
  const std::vector<double> a{11.1, 11.4, 10.9, 11.6, 11.2, 11.3};
  const std::vector<double> b{10.8, 11.0, 11.05, 10.7, 11.15};
  const RankTestResult ab = MannWhitneyU(a, b);
  const RankTestResult ba = MannWhitneyU(b, a);
  EXPECT_DOUBLE_EQ(ab.u + ba.u, static_cast<double>(a.size() * b.size()));
  EXPECT_DOUBLE_EQ(ab.p_value, ba.p_value);
}

}  // namespace
