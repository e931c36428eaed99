/*
 * Computes a group's reference distribution from its shown results. Scores whose health verdict
 * was not clean are dropped first, then clean scores outside median ± spreads × robust spread. The
 * rest give percentiles, a spread and a histogram. ComputeGroupFigures thins a large reference to
 * kMaxKeptScores evenly spaced percentiles and writes everything as JSON text. DecodeGroupFigures
 * reads that text back, and StandingOf places a score among the kept reference scores, so the
 * field names and the histogram's [from, to, count] form must match between writer and reader.
 */
#include "server/group_figures.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "measure/statistics.h"
#include "server/outlier_rule.h"

namespace {

using Json = nlohmann::json;

constexpr int kHistogramBins = 20;

// The p-th percentile of sorted values, linear between the nearest ranks
// (PercentileOf without its copy and sort).
double PercentileOfSorted(const std::vector<double>& sorted, double p) {
  // Callers pass a non-empty sorted vector. With 4 values and p 50, rank is 1.5: low is 1, high is
  // 2, and the result lies halfway between them.
  const double rank = p / 100.0 * static_cast<double>(sorted.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(rank));
  // The clamp makes p 100 read the last value with a zero fraction.
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (rank - static_cast<double>(low));
}

double MedianOfSorted(const std::vector<double>& sorted) {
  return PercentileOfSorted(sorted, 50.0);
}

// 1.4826 times the median absolute deviation from `median`, and at least
// kMinSpreadShare of the median.
double RobustSpread(const std::vector<double>& scores, double median) {
  std::vector<double> deviations;
  deviations.reserve(scores.size());
  for (const double score : scores) deviations.push_back(std::abs(score - median));
  // PercentileOf takes the moved vector and sorts it itself. The floor of kMinSpreadShare × median
  // keeps the limits apart when most scores are equal. For {10,10,10,10,12}, the median is 10 and
  // the deviations are {0,0,0,0,2}, so the MAD is 0 and the floor sets the spread.
  const double mad = PercentileOf(std::move(deviations), 50.0);
  return std::max(kMadToNormal * mad, kMinSpreadShare * median);
}

std::vector<HistogramBin> HistogramOf(const std::vector<double>& sorted) {
  std::vector<HistogramBin> bins;
  if (sorted.empty()) return bins;
  const double low = sorted.front();
  const double high = sorted.back();
  // When every score is equal the width is 0, and one bin spans low to high.
  const double width = high > low ? (high - low) / kHistogramBins : 0.0;
  const int count = width > 0 ? kHistogramBins : 1;
  for (int b = 0; b < count; ++b) {
    // The last bin's upper edge is set to `high` itself rather than summed widths, so rounding
    // cannot leave the top score outside it.
    bins.push_back({low + width * b, b + 1 == count ? high : low + width * (b + 1), 0});
  }
  for (const double score : sorted) {
    // The top score would index one past the end and is clamped into the last bin. With low 0,
    // high 100 and width 5, a score of 100 gives 20, clamped to 19.
    const int b = width > 0 ? std::min(count - 1, static_cast<int>((score - low) / width)) : 0;
    ++bins[static_cast<std::size_t>(b)].count;
  }
  return bins;
}

// The clean scores within the outlier limits, sorted; the rest counted as
// left out.
GroupFigures ReferenceOf(const std::vector<GroupScore>& scores, double spreads) {
  GroupFigures figures;
  // `count` includes disturbed scores as well as clean ones.
  figures.count = static_cast<int64_t>(scores.size());
  std::vector<double> clean;
  for (const GroupScore& score : scores) {
    if (score.clean) {
      clean.push_back(score.score);
    } else {
      ++figures.left_out_disturbed;
    }
  }
  std::sort(clean.begin(), clean.end());
  // With no clean scores the limits stay unset and the reference stays empty.
  if (clean.empty()) return figures;
  const double median = MedianOfSorted(clean);
  const double spread = RobustSpread(clean, median);
  figures.low_limit = median - spreads * spread;
  figures.high_limit = median + spreads * spread;
  for (const double score : clean) {
    // The limits are inclusive. `clean` is already sorted, so `reference` comes out sorted.
    if (score < *figures.low_limit || score > *figures.high_limit) {
      ++figures.left_out_outliers;
    } else {
      figures.reference.push_back(score);
    }
  }
  return figures;
}

void AddDistribution(GroupFigures& figures) {
  const std::vector<double>& reference = figures.reference;
  figures.reference_count = static_cast<int64_t>(reference.size());
  // Below the minimum only reference_count is set; the percentiles, spread and histogram stay
  // empty.
  if (reference.size() < kMinimumRanked) return;
  figures.median = MedianOfSorted(reference);
  figures.p5 = PercentileOfSorted(reference, 5.0);
  figures.p25 = PercentileOfSorted(reference, 25.0);
  figures.p75 = PercentileOfSorted(reference, 75.0);
  figures.p95 = PercentileOfSorted(reference, 95.0);
  // This spread is taken over the reference after outliers are removed, not the clean set the
  // limits came from.
  figures.spread = RobustSpread(reference, *figures.median);
  figures.histogram = HistogramOf(reference);
}

Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

std::optional<double> OptionalOf(const Json& json) {
  if (json.is_number()) return json.get<double>();
  return std::nullopt;
}

}  // namespace

GroupFigures FiguresOf(std::vector<GroupScore> scores) {
  return FiguresOf(std::move(scores), kOutlierSpreads);
}

GroupFigures FiguresOf(std::vector<GroupScore> scores, double spreads) {
  GroupFigures figures = ReferenceOf(scores, spreads);
  AddDistribution(figures);
  return figures;
}

ComputedFigures ComputeGroupFigures(std::vector<GroupScore> scores) {
  GroupFigures figures = FiguresOf(std::move(scores));
  // The entries are percentiles 100 × i / 2000 for i from 0 to 2000, in steps of 0.05 and
  // including the exact minimum and maximum. reference_count keeps the unthinned size.
  if (figures.reference.size() > kMaxKeptScores) {
    std::vector<double> kept;
    kept.reserve(kMaxKeptScores);
    for (std::size_t i = 0; i < kMaxKeptScores; ++i) {
      kept.push_back(PercentileOfSorted(figures.reference,
                                        100.0 * static_cast<double>(i) / (kMaxKeptScores - 1)));
    }
    figures.reference = std::move(kept);
  }
  Json bins = Json::array();
  // Bins are written as three-element arrays, the form DecodeGroupFigures accepts.
  for (const HistogramBin& bin : figures.histogram) bins.push_back({bin.from, bin.to, bin.count});
  const Json json{{"count", figures.count},
                  {"left_out_disturbed", figures.left_out_disturbed},
                  {"left_out_outliers", figures.left_out_outliers},
                  {"reference_count", figures.reference_count},
                  {"reference", figures.reference},
                  {"median", Optional(figures.median)},
                  {"p5", Optional(figures.p5)},
                  {"p25", Optional(figures.p25)},
                  {"p75", Optional(figures.p75)},
                  {"p95", Optional(figures.p95)},
                  {"spread", Optional(figures.spread)},
                  {"low_limit", Optional(figures.low_limit)},
                  {"high_limit", Optional(figures.high_limit)},
                  {"histogram", bins}};
  return {json.dump(), figures.count, figures.median};
}

std::optional<GroupFigures> DecodeGroupFigures(std::string_view text) {
  // Parsing is done without exceptions: a parse failure gives a discarded value, which is not an
  // object and so answers none.
  const Json json = Json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("reference") || !json["reference"].is_array()) {
    return std::nullopt;
  }
  GroupFigures figures;
  // Missing counts default to 0.
  figures.count = json.value("count", int64_t{0});
  figures.left_out_disturbed = json.value("left_out_disturbed", int64_t{0});
  figures.left_out_outliers = json.value("left_out_outliers", int64_t{0});
  figures.reference_count = json.value("reference_count", int64_t{0});
  for (const Json& score : json["reference"]) {
    // Reference entries that are not numbers are skipped.
    if (score.is_number()) figures.reference.push_back(score.get<double>());
  }
  figures.median = OptionalOf(json.value("median", Json()));
  figures.p5 = OptionalOf(json.value("p5", Json()));
  figures.p25 = OptionalOf(json.value("p25", Json()));
  figures.p75 = OptionalOf(json.value("p75", Json()));
  figures.p95 = OptionalOf(json.value("p95", Json()));
  figures.spread = OptionalOf(json.value("spread", Json()));
  figures.low_limit = OptionalOf(json.value("low_limit", Json()));
  figures.high_limit = OptionalOf(json.value("high_limit", Json()));
  // Histogram entries that are not three-element arrays are skipped.
  for (const Json& bin : json.value("histogram", Json::array())) {
    if (bin.is_array() && bin.size() == 3) {
      figures.histogram.push_back(
          {bin[0].get<double>(), bin[1].get<double>(), bin[2].get<int64_t>()});
    }
  }
  return figures;
}

std::optional<double> StandingOf(const GroupFigures& figures, double score) {
  const std::vector<double>& reference = figures.reference;
  // The empty check also guards the division below.
  if (figures.reference_count < static_cast<int64_t>(kMinimumRanked) || reference.empty()) {
    return std::nullopt;
  }
  const auto below = std::lower_bound(reference.begin(), reference.end(), score);
  const auto above = std::upper_bound(reference.begin(), reference.end(), score);
  const double under = static_cast<double>(below - reference.begin());
  const double equal = static_cast<double>(above - below);
  // For a reference of {1,2,2,3} and a score of 2: under is 1 and equal is 2, so 100 × (1 + 1) / 4
  // = 50. A thinned reference holds evenly spaced percentiles, so the share still holds.
  return 100.0 * (under + 0.5 * equal) / static_cast<double>(reference.size());
}
