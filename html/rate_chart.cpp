// The rate over a run: points joined by a line, or the range of each group
// of rounds when there are more rounds than columns to draw.
#include <algorithm>

#include <fmt/format.h>

#include "html/chart_frame.h"
#include "html/charts.h"
#include "html/page.h"

namespace html {
namespace {

// A point of the picture: one value, or a group of consecutive values.
struct RateColumn {
  double first = 0.0;  // the round numbers it covers, from 1
  double last = 0.0;
  // For a group, these are the mean of its values and the lowest and highest of them. A column of
  // one value has all three equal to it, which is why the ungrouped drawing uses mean as the value
  // itself.
  double mean = 0.0;
  double low = 0.0;
  double high = 0.0;
};

// The drawable rates grouped into at most kMaxRateColumns columns of
// consecutive rounds. A round keeps its number even when a value before it
// was left out.
std::vector<RateColumn> Columns(const std::vector<double>& rates) {
  // Each pair keeps its 1-based position in rates. With rates {5, x, 7}, where x is not drawable,
  // the kept rounds are 1 and 3.
  std::vector<std::pair<double, double>> kept;  // round number, rate
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (frame::Drawable(rates[i])) kept.emplace_back(static_cast<double>(i + 1), rates[i]);
  }
  // When there are no more kept values than the column limit, each group holds exactly one value.
  // An empty kept gives no groups and an empty result, which the caller checks.
  const std::size_t groups = std::min(kept.size(), kMaxRateColumns);
  std::vector<RateColumn> columns;
  for (std::size_t g = 0; g < groups; ++g) {
    // Integer division spreads the values so that group sizes differ by at most one. For example,
    // 10 values in 4 groups give bounds 0, 2, 5, 7, 10, so the sizes are 2, 3, 2, 3. Because
    // groups never exceeds kept.size(), each group holds at least one value and end - begin is
    // never zero.
    const std::size_t begin = g * kept.size() / groups;
    const std::size_t end = (g + 1) * kept.size() / groups;
    // low and high start at the group's first value rather than 0, so the extremes are right
    // whatever the sign of the rates.
    RateColumn column{kept[begin].first, kept[end - 1].first, 0.0, kept[begin].second,
                      kept[begin].second};
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
      sum += kept[i].second;
      column.low = std::min(column.low, kept[i].second);
      column.high = std::max(column.high, kept[i].second);
    }
    column.mean = sum / static_cast<double>(end - begin);
    columns.push_back(column);
  }
  return columns;
}

// Builds one path through the columns: 'M' for the first point and 'L' for each next one. Grouped,
// a column sits at the middle of its rounds, so rounds 3 to 5 sit at x = 4. Ungrouped, it sits at
// its own round.
std::string LinePath(const frame::Frame& frame, const std::vector<RateColumn>& columns,
                     bool grouped) {
  std::string d;
  for (const RateColumn& column : columns) {
    const double x = grouped ? (column.first + column.last) / 2.0 : column.first;
    d += fmt::format("{}{} {}", d.empty() ? 'M' : 'L', FormatCoordinate(frame.X(x)),
                     FormatCoordinate(frame.Y(column.mean)));
  }
  return d;
}

// The area from each group's lowest to its highest value.
std::string EnvelopePath(const frame::Frame& frame, const std::vector<RateColumn>& columns) {
  std::string d;
  for (const RateColumn& column : columns) {
    d += fmt::format("{}{} {}", d.empty() ? 'M' : 'L',
                     FormatCoordinate(frame.X((column.first + column.last) / 2.0)),
                     FormatCoordinate(frame.Y(column.high)));
  }
  // The outline runs across the highs left to right and comes back across the lows in reverse
  // order. Z then closes it into one filled shape.
  for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
    d += fmt::format("L{} {}", FormatCoordinate(frame.X((it->first + it->last) / 2.0)),
                     FormatCoordinate(frame.Y(it->low)));
  }
  return d + "Z";
}

// Each LegendEntry call takes the x where the previous entry ended and returns the next one, so
// the three entries sit side by side in this order. Each draws a 12-wide sample centred on (cx,
// cy), with the class of the mark it stands for.
void WriteLegend(Writer& out, bool grouped) {
  double x = frame::kLegendX;
  const double y = frame::kLegendY;
  x = frame::LegendEntry(
      out, x, y, grouped ? "group mean, range shaded" : "each round", [&](double cx, double cy) {
        out.Empty(
            "path",
            {{"class", "series"},
             {"d", fmt::format("M{} {}h12", FormatCoordinate(cx - 6), FormatCoordinate(cy))}});
      });
  x = frame::LegendEntry(out, x, y, "median", [&](double cx, double cy) {
    out.Empty("path",
              {{"class", "median"},
               {"d", fmt::format("M{} {}h12", FormatCoordinate(cx - 6), FormatCoordinate(cy))}});
  });
  frame::LegendEntry(out, x, y, "5th–95th percentile", [&](double cx, double cy) {
    out.Empty("rect",
              {{"class", "band"}, {"x", cx - 6}, {"y", cy - 5}, {"width", 12}, {"height", 10}});
  });
}

// The frame over the rounds and over the values drawn: each column's range
// when grouped, else its value, and the median and percentiles when they can
// be drawn.
frame::Frame FrameOf(const RateChart& chart, const std::vector<RateColumn>& columns, bool grouped,
                     bool stats_drawable, frame::Axis& y_axis) {
  // Starts from the first column; the caller guarantees there is at least one. Grouped, the range
  // covers every low and high so the envelope fits. Ungrouped, low, high and mean are equal
  // anyway.
  double lo = columns.front().low;
  double hi = columns.front().high;
  for (const RateColumn& column : columns) {
    lo = std::min(lo, grouped ? column.low : column.mean);
    hi = std::max(hi, grouped ? column.high : column.mean);
  }
  // The band and the median line are drawn only when all three statistics are drawable, so only
  // then do they widen the range.
  if (stats_drawable) {
    lo = std::min({lo, chart.p5, chart.median});
    hi = std::max({hi, chart.p95, chart.median});
  }
  y_axis = frame::NiceAxis(lo, hi, 5);
  frame::Frame frame;
  frame.x_lo = 1.0;
  // x_hi is at least 2 so the x range never has zero width; a single rate spans rounds 1 to 2. The
  // size counts left-out rates too, so the last round keeps its place on the axis.
  frame.x_hi = std::max(static_cast<double>(chart.rates.size()), 2.0);
  frame.y_lo = y_axis.lo;
  frame.y_hi = y_axis.hi;
  return frame;
}

// The percentiles' band, the groups' envelope, the line, each round's dot
// when not grouped, and the median's line.
void DrawRates(Writer& out, const RateChart& chart, const frame::Frame& frame,
               const std::vector<RateColumn>& columns, bool grouped, bool stats_drawable) {
  // The band is drawn first so that it, and then the envelope, lie under the line, dots and median
  // line that follow. It spans the whole plot width, from the 95th percentile's y to the 5th's.
  if (stats_drawable) {
    const double top = frame.Y(chart.p95);
    out.Empty("rect", {{"class", "band"},
                       {"x", frame.plot_left()},
                       {"y", top},
                       {"width", frame.plot_right() - frame.plot_left()},
                       {"height", frame.Y(chart.p5) - top}});
  }
  if (grouped) out.Empty("path", {{"class", "envelope"}, {"d", EnvelopePath(frame, columns)}});
  out.Empty("path", {{"class", "series"}, {"d", LinePath(frame, columns, grouped)}});
  if (!grouped) {
    // All dots go into one path of circles rather than one element each, so any number of rounds
    // adds a single element.
    std::string dots;
    for (const RateColumn& column : columns) {
      dots += frame::CirclePath(frame.X(column.first), frame.Y(column.mean), 2.2);
    }
    out.Empty("path", {{"class", "dots"}, {"d", dots}});
  }
  if (stats_drawable) {
    out.Empty("path", {{"class", "median"},
                       {"d", fmt::format("M{} {}H{}", FormatCoordinate(frame.plot_left()),
                                         FormatCoordinate(frame.Y(chart.median)),
                                         FormatCoordinate(frame.plot_right()))}});
  }
}

// The rounds' axis: nice ticks within the frame, always from round 1.
void DrawRoundAxis(Writer& out, const RateChart& chart, const frame::Frame& frame) {
  // Ticks are asked for from round 1 to x_hi, and those outside the frame are dropped. If none
  // remain, or the first is above 1, round 1 is put in front, so the axis always labels where the
  // run starts.
  const frame::Axis x_axis = frame::NiceAxis(1.0, frame.x_hi, 6);
  std::vector<double> x_ticks;
  for (const double tick : x_axis.ticks) {
    if (tick >= frame.x_lo && tick <= frame.x_hi) x_ticks.push_back(tick);
  }
  if (x_ticks.empty() || x_ticks.front() > 1.0) x_ticks.insert(x_ticks.begin(), 1.0);
  frame::DrawXAxis(
      out, frame, x_ticks, [](double tick) { return FormatNumber(tick, 0); }, chart.x_label);
}

// The numbers: the summary first, then every point or group, folded.
void WriteNumbers(Writer& out, const RateChart& chart, const std::vector<RateColumn>& columns,
                  bool grouped, bool stats_drawable, std::size_t kept, int decimals,
                  const std::string& unit_label) {
  out.Open("div", {{"class", "numbers"}});
  // The summary has an unnamed label column and a numeric value column. It always lists how many
  // values were drawn, and the three statistics only when they are drawable.
  Table summary{"Summary", {{"", false}, {unit_label, true}}, {}, 12};
  if (stats_drawable) {
    summary.rows.push_back({"median", FormatNumber(chart.median, decimals)});
    summary.rows.push_back({"5th percentile", FormatNumber(chart.p5, decimals)});
    summary.rows.push_back({"95th percentile", FormatNumber(chart.p95, decimals)});
  }
  summary.rows.push_back({chart.x_label + "s drawn", std::to_string(kept)});
  WriteTable(out, summary);
  Table points;
  // rows_shown 0 makes WriteTable fold every point into a closed <details>, whose summary gives
  // the caption and the row count.
  points.rows_shown = 0;
  if (grouped) {
    points.caption = fmt::format("Each group of {}s", chart.x_label);
    points.columns = {
        {chart.x_label + "s", false}, {"mean", true}, {"lowest", true}, {"highest", true}};
  } else {
    points.caption = fmt::format("Each {}", chart.x_label);
    points.columns = {{chart.x_label, true}, {unit_label, true}};
  }
  for (const RateColumn& column : columns) {
    if (grouped) {
      // A grouped row names its rounds as a range, such as "3–5", followed by the group's mean,
      // lowest and highest value.
      points.rows.push_back(
          {fmt::format("{}–{}", FormatNumber(column.first, 0), FormatNumber(column.last, 0)),
           FormatNumber(column.mean, decimals), FormatNumber(column.low, decimals),
           FormatNumber(column.high, decimals)});
    } else {
      points.rows.push_back({FormatNumber(column.first, 0), FormatNumber(column.mean, decimals)});
    }
  }
  WriteTable(out, points);
  out.Close();
}

}  // namespace

// Builds the columns, counts the kept values and decides on grouping. It then writes a figure
// holding the note on left-out values, the SVG (legend, y axis, rates, round axis) and the tables
// of numbers.
void WriteRateChart(Writer& out, const RateChart& chart) {
  const std::vector<RateColumn> columns = Columns(chart.rates);
  std::size_t kept = 0;
  for (const double rate : chart.rates) kept += frame::Drawable(rate) ? 1 : 0;
  // The chart is grouped exactly when some column holds more than one value. Eight kept values
  // give eight one-value columns and are not grouped.
  const bool grouped = kept > columns.size();
  const bool stats_drawable =
      frame::Drawable(chart.median) && frame::Drawable(chart.p5) && frame::Drawable(chart.p95);

  // kept never exceeds rates.size(), so the count of left-out rates cannot wrap around.
  frame::OpenFigure(out, chart.caption, frame::LeftOutNote(chart.rates.size() - kept));
  // With no drawable rate only a paragraph is written, so FrameOf, which reads columns.front(), is
  // never reached. The Close ends the figure that OpenFigure opened.
  if (columns.empty()) {
    WriteParagraph(out, "No rate to draw.");
    out.Close();
    return;
  }
  frame::Axis y_axis;
  const frame::Frame frame = FrameOf(chart, columns, grouped, stats_drawable, y_axis);
  const std::string unit_label = fmt::format("rate ({})", chart.rate_unit);
  frame::OpenSvg(out, frame, chart.caption,
                 fmt::format("{} against the {}, {} values{}", unit_label, chart.x_label, kept,
                             grouped ? fmt::format(", drawn as {} groups", columns.size()) : ""));
  WriteLegend(out, grouped);
  frame::DrawYAxis(out, frame, y_axis, unit_label);
  DrawRates(out, chart, frame, columns, grouped, stats_drawable);
  DrawRoundAxis(out, chart, frame);
  frame::CloseSvg(out);
  // The tables get one decimal more than the y axis labels, and never fewer than one.
  WriteNumbers(out, chart, columns, grouped, stats_drawable, kept, std::max(1, y_axis.decimals + 1),
               unit_label);
  out.Close();  // figure
}

}  // namespace html
