// The two-sided Mann–Whitney U test: do two sets of run scores come from the
// same distribution? It compares ranks only, so one outlying run cannot
// decide the verdict the way it can move a mean.
#pragma once

#include <cstddef>
#include <span>

struct RankTestResult {
  double u = 0.0;        // U of the first sample: pairs (x, y) with x > y, ties counting one half
  double p_value = 1.0;  // two-sided
  bool exact = false;    // from the exact distribution of U, not the normal approximation
};

// Small samples without ties (one side of at most 8 values, no equal values
// anywhere) use the exact distribution of U; otherwise the normal
// approximation with the tie correction and a continuity correction of 1/2.
// The choice and the figures are those of SciPy's mannwhitneyu with
// alternative='two-sided' and method='auto'. Both samples must be non-empty.
RankTestResult MannWhitneyU(std::span<const double> x, std::span<const double> y);

// The smallest two-sided p-value the test can give for samples of n and m
// values: 2 / C(n + m, n), when every value of one side lies beyond every
// value of the other (capped at 1).
double SmallestPValue(std::size_t n, std::size_t m);
