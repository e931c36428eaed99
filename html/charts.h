// Pictures of a benchmark's numbers as inline SVG, each in a <figure> with
// its caption and, beside it, a table of the numbers it shows (people copy
// numbers; screen readers read tables).
//
// Every picture has labelled axes with units, a legend of only what it
// holds, and nothing else: no frame, no decoration, no 3-D. Colours come
// from the page's style sheet (html/page.h), so the pictures follow the
// light and dark schemes, and no colour stands alone: marked bars are
// hatched (marked dots hollow squares) and carry a word, history points
// differ by shape, verdicts are words.
//
// Values that are not finite (NaN, infinity) are left out of a picture and
// its table, and its caption says how many; so are values whose magnitude
// passes kLargestDrawable, which no benchmark produces. Large series are
// thinned to what a picture can show: a rate of 20,000 rounds is drawn as
// at most kMaxRateColumns columns, round times as at most kMaxHistogramBins
// bars; a history's points are drawn as one path per kind of point.
//
// The statistics (median, percentiles) come from the caller, so that the
// report and the rest of the program rest on one implementation of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "html/markup.h"

namespace html {

inline constexpr double kLargestDrawable = 1e15;
inline constexpr std::size_t kMaxRateColumns = 120;
inline constexpr std::size_t kMaxHistogramBins = 40;

// (a) The rate over a run: one point per round (or per slice of the run),
// in order, the median as a dashed line and the 5th to 95th percentile as a
// band. Up to kMaxRateColumns values are drawn as points joined by a line;
// more are grouped into kMaxRateColumns equal runs of consecutive values,
// each drawn as the range from its lowest to its highest value with a line
// through the groups' means. The table gives the median, the band and, in a
// folded part, one row per point or group.
struct RateChart {
  std::string caption;                 // e.g. "Rate over the run"
  std::string rate_unit = "rounds/s";  // the y axis's unit
  std::string x_label = "round";       // what the x axis counts
  std::vector<double> rates;           // in order
  double median = 0.0;                 // of the rates, from the caller
  double p5 = 0.0;                     // 5th percentile
  double p95 = 0.0;                    // 95th percentile
};
void WriteRateChart(Writer& out, const RateChart& chart);

// (b) The distribution of round times as a histogram of equal bins over
// nice bounds. Times beyond the 99.5th percentile of the finite values go
// into one last "longer" bar, hatched, so that one stalled round does not
// squash the rest into a single bar.
struct Histogram {
  std::string caption;  // e.g. "Round times"
  std::string value_label = "round time";
  std::string unit = "ms";
  std::string count_label = "rounds";  // what a bar counts
  std::vector<double> values;
};
void WriteHistogram(Writer& out, const Histogram& chart);

// (c) Horizontal bars from zero, one per row (a CPU, a run, a comparison's
// side), with an optional whisker for its spread and an optional reference
// line (e.g. the median of all CPUs). A marked bar is hatched in the warning
// colour and its mark word (e.g. "slow") is written beside its value.
// With from_zero false each row is a dot on an axis over the values' own
// range instead (a bar must start at zero, a dot need not): for two sides of
// a comparison a few percent apart, whose spreads are the point. A marked
// dot is a hollow square in the warning colour, with its word.
struct Bar {
  std::string label;  // e.g. "CPU 3", "run 2", "baseline"
  double value = 0.0;
  std::optional<double> low, high;  // the spread, e.g. 5th and 95th percentile
  bool marked = false;
  std::string mark_word;  // e.g. "slow"; shown when marked
};
struct BarChart {
  std::string caption;  // e.g. "Score per CPU"
  std::string value_label = "score";
  std::string unit;                                  // e.g. "rounds/s"
  std::string spread_label = "5th–95th percentile";  // what the whiskers show
  std::vector<Bar> bars;
  std::optional<double> reference;
  std::string reference_label;  // e.g. "median of all CPUs"
  int decimals = 1;             // of the values in labels and the table
  bool from_zero = true;        // bars from zero, or dots (see above)
};
void WriteBarChart(Writer& out, const BarChart& chart);

// (d) A score over time: window runs as circles, command runs as squares;
// disturbed runs are drawn hollow in the warning colour and named so in the
// legend and the table. The x axis is calendar time (UTC).
enum class RunKind { kWindow, kCommand };
struct HistoryPoint {
  std::int64_t time_s = 0;  // seconds since 1970-01-01 UTC
  double score = 0.0;
  RunKind kind = RunKind::kCommand;
  bool disturbed = false;
  std::string note;  // e.g. a saved note or the options; may be empty
};
struct HistoryChart {
  std::string caption;  // e.g. "Score over time, host-1"
  std::string score_label = "score";
  std::string unit = "rounds/s";
  std::vector<HistoryPoint> points;  // any order; drawn and listed by time
  int decimals = 1;
};
void WriteHistoryChart(Writer& out, const HistoryChart& chart);

// A date and time in UTC as "2026-12-13 12:43", the same in every locale.
std::string FormatTime(std::int64_t time_s);

}  // namespace html
