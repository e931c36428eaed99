#include "results/mann_whitney.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

// The largest sample on one side for which the exact distribution is used
// when the other side is larger still.
constexpr std::size_t kExactSideLimit = 8;

struct Ranked {
  double rank_sum_x = 0.0;
  double tie_term = 0.0;  // sum of t^3 - t over the groups of t equal values
  bool has_ties = false;
};

// Mid-ranks (1-based; equal values share the mean of their ranks) summed
// over the first sample.
Ranked RankSamples(std::span<const double> x, std::span<const double> y) {
  std::vector<std::pair<double, bool>> all;  // value, from x
  all.reserve(x.size() + y.size());
  for (const double v : x) all.emplace_back(v, true);
  for (const double v : y) all.emplace_back(v, false);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  Ranked ranked;
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t j = i + 1;
    while (j < all.size() && all[j].first == all[i].first) ++j;
    const double t = static_cast<double>(j - i);
    const double mid_rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
    for (std::size_t k = i; k < j; ++k) {
      if (all[k].second) ranked.rank_sum_x += mid_rank;
    }
    if (t > 1.0) {
      ranked.has_ties = true;
      ranked.tie_term += t * t * t - t;
    }
    i = j;
  }
  return ranked;
}

// P(U <= u) under the null hypothesis for samples of m and n values without
// ties, from the number of arrangements of m x-values among m + n places that
// give each U. The counts follow c(m, n, u) = c(m - 1, n, u - n) + c(m, n - 1, u):
// the largest value is either an x (beating all n y-values) or a y.
double ExactLowerTail(std::size_t m, std::size_t n, std::size_t u) {
  // counts[i][k]: arrangements of i x-values and the current number of
  // y-values with U = k, built up one y-value at a time.
  const std::size_t max_u = m * n;
  std::vector<std::vector<double>> counts(m + 1, std::vector<double>(max_u + 1, 0.0));
  for (std::size_t i = 0; i <= m; ++i) counts[i][0] = 1.0;  // no y-values yet
  for (std::size_t y_count = 1; y_count <= n; ++y_count) {
    // With y_count y-values, i x-values: c(i, y) = c(i - 1, y, u - y) + c(i, y - 1, u).
    // Going up in i uses the row i - 1 already updated for y_count.
    for (std::size_t i = 1; i <= m; ++i) {
      std::vector<double>& row = counts[i];
      const std::vector<double>& below = counts[i - 1];
      for (std::size_t k = max_u + 1; k-- > 0;) {
        row[k] += k >= y_count ? below[k - y_count] : 0.0;
      }
    }
  }
  const std::vector<double>& dist = counts[m];
  double total = 0.0;
  double tail = 0.0;
  for (std::size_t k = 0; k <= max_u; ++k) {
    total += dist[k];
    if (k <= u) tail += dist[k];
  }
  return tail / total;
}

}  // namespace

RankTestResult MannWhitneyU(std::span<const double> x, std::span<const double> y) {
  const double n1 = static_cast<double>(x.size());
  const double n2 = static_cast<double>(y.size());
  const Ranked ranked = RankSamples(x, y);

  RankTestResult result;
  result.u = ranked.rank_sum_x - n1 * (n1 + 1.0) / 2.0;
  const double u_other = n1 * n2 - result.u;
  const double u_high = std::max(result.u, u_other);

  const bool small = x.size() <= kExactSideLimit || y.size() <= kExactSideLimit;
  if (small && !ranked.has_ties) {
    result.exact = true;
    // Two-sided: twice the tail beyond the larger U, which by symmetry is the
    // lower tail at the smaller one.
    const auto u_low = static_cast<std::size_t>(std::min(result.u, u_other));
    result.p_value = std::min(1.0, 2.0 * ExactLowerTail(x.size(), y.size(), u_low));
    return result;
  }

  const double n = n1 + n2;
  const double mean = n1 * n2 / 2.0;
  const double variance = n1 * n2 / 12.0 * ((n + 1.0) - ranked.tie_term / (n * (n - 1.0)));
  if (variance <= 0.0) {
    result.p_value = 1.0;  // every value equal: nothing tells the samples apart
    return result;
  }
  const double z = (u_high - mean - 0.5) / std::sqrt(variance);
  result.p_value = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
  return result;
}

double SmallestPValue(std::size_t n, std::size_t m) {
  // C(n + m, n) as a product of ratios, exact enough for a bound.
  double ways = 1.0;
  for (std::size_t k = 1; k <= std::min(n, m); ++k) {
    ways *= static_cast<double>(std::max(n, m) + k) / static_cast<double>(k);
  }
  return std::min(1.0, 2.0 / ways);
}
