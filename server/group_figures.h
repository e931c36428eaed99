// A group's figures: the reference distribution of its scores (disturbed
// results and outliers left out, and why), its percentiles, spread and
// histogram, and the sorted scores a standing is read from. A backend
// computes them in the transaction that changes the group, from every shown
// result of the group, and keeps them as text in the group's row, so that a
// read never goes through the group's results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One shown result of a group, as the figures need it.
struct GroupScore {
  double score = 0;
  bool clean = false;  // its health verdict was "clean"
};

inline constexpr std::size_t kMaxKeptScores = 2001;

// What a backend writes into the group's row.
struct ComputedFigures {
  std::string text;              // kept as is, read by DecodeGroupFigures
  int64_t count = 0;             // every shown result
  std::optional<double> median;  // of the reference distribution
};
ComputedFigures ComputeGroupFigures(std::vector<GroupScore> scores);

struct HistogramBin {
  double from = 0;  // the bin holds scores from `from` up to the next bin's
  double to = 0;
  int64_t count = 0;
};

struct GroupFigures {
  int64_t count = 0;               // every shown result
  int64_t left_out_disturbed = 0;  // not clean
  int64_t left_out_outliers = 0;   // beyond the outlier limit
  int64_t reference_count = 0;     // the scores kept
  // The scores kept, sorted; a group of more than kMaxKeptScores keeps that
  // many evenly spaced percentiles of them instead, which place a score
  // within 0.05 percentile points and keep the group's row small.
  std::vector<double> reference;
  // None below kMinimumRanked reference scores ("too few to rank").
  std::optional<double> median, p5, p25, p75, p95;
  std::optional<double> spread;                 // robust spread: 1.4826 * median absolute deviation
  std::optional<double> low_limit, high_limit;  // the outlier limits used
  std::vector<HistogramBin> histogram;
};

// The figures from their text; none for text not written by
// ComputeGroupFigures.
std::optional<GroupFigures> DecodeGroupFigures(std::string_view text);

// The figures themselves (what ComputeGroupFigures writes as text), by the
// rule of server/outlier_rule.h; `spreads` in place of kOutlierSpreads for
// the simulation that chose it.
GroupFigures FiguresOf(std::vector<GroupScore> scores);
GroupFigures FiguresOf(std::vector<GroupScore> scores, double spreads);

// The percentile (0 to 100) a score would have among the reference scores:
// the share below it, and half of those equal; none when the group is too
// few to rank.
std::optional<double> StandingOf(const GroupFigures& figures, double score);
