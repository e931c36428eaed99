// Horizontal bars from zero (or dots), with whiskers for the spread, a
// reference line and marked bars hatched and named.
#include <algorithm>

#include <fmt/format.h>

#include "html/chart_frame.h"
#include "html/charts.h"
#include "html/page.h"

namespace html {
namespace {

// Each bar gets a 24 px row, and its 14 px bar is centred in that row, which leaves 10 px between
// bars; kDotRadius is also the half side of the squares used for marked dots.
constexpr double kRowHeight = 24.0;
constexpr double kBarHeight = 14.0;
constexpr double kDotRadius = 5.0;
constexpr std::size_t kLabelChars = 18;

// `text` cut to `chars` characters (not bytes, so UTF-8 stays whole), with
// "…" when cut; the table beside the picture has it whole.
std::string Shorten(std::string_view text, std::size_t chars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only lead bytes are counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;
    // The cut happens at the lead byte of character chars+1, so text of exactly `chars` characters
    // comes back whole; for example, "abcdef" with 3 gives "abc" plus the ellipsis.
    if (count == chars) return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
    ++count;
  }
  return std::string(text);
}

// A whisker needs both ends present and drawable; if either is missing, the bar gets no whisker
// and empty low and high cells.
bool Spread(const Bar& bar) {
  return bar.low && bar.high && frame::Drawable(*bar.low) && frame::Drawable(*bar.high);
}

// The bars that can be drawn, and the range of the values the picture
// shows: theirs, their spreads' and the reference's.
struct DrawnBars {
  std::vector<const Bar*> bars;
  double lo = 0.0;
  double hi = 0.0;
  bool reference = false;
  bool any_marked = false;
  bool any_spread = false;
  std::string marked_word;  // the first marked bar's word
};

DrawnBars DrawableBars(const BarChart& chart) {
  DrawnBars drawn;
  // Bars start at zero; dots need only the values' own range.
  drawn.hi = chart.from_zero ? 0.0 : -kLargestDrawable;
  drawn.lo = chart.from_zero ? 0.0 : kLargestDrawable;
  for (const Bar& bar : chart.bars) {
    // Skipped bars are counted in WriteBarChart as the difference in sizes and reported in the
    // caption's note.
    if (!frame::Drawable(bar.value)) continue;
    drawn.bars.push_back(&bar);
    drawn.hi = std::max(drawn.hi, bar.value);
    drawn.lo = std::min(drawn.lo, bar.value);
    if (Spread(bar)) {
      drawn.hi = std::max({drawn.hi, *bar.low, *bar.high});
      drawn.lo = std::min({drawn.lo, *bar.low, *bar.high});
    }
  }
  drawn.reference = chart.reference && frame::Drawable(*chart.reference);
  if (drawn.reference) {
    drawn.hi = std::max(drawn.hi, *chart.reference);
    drawn.lo = std::min(drawn.lo, *chart.reference);
  }
  // Only the first marked bar's word goes into the legend, and an empty word becomes "marked";
  // later marked bars show their own words only in their rows.
  for (const Bar* bar : drawn.bars) {
    if (bar->marked && drawn.marked_word.empty())
      drawn.marked_word = bar->mark_word.empty() ? "marked" : bar->mark_word;
    drawn.any_marked = drawn.any_marked || bar->marked;
    drawn.any_spread = drawn.any_spread || Spread(*bar);
  }
  return drawn;
}

// The legend, only of what the picture holds. The hatch of marked bars is
// defined in the picture after the legend is laid out.
std::vector<frame::LegendItem> LegendOf(Writer& out, const BarChart& chart, const DrawnBars& drawn,
                                        const std::string& hatch) {
  // Legend order is spread, reference, then mark. The symbol lambdas hold `out` and `hatch` by
  // reference and run only inside DrawLegend, so they must not outlive WriteBarChart's locals.
  const std::string label_of_reference =
      chart.reference_label.empty() ? "reference" : chart.reference_label;
  std::vector<frame::LegendItem> legend;
  if (drawn.any_spread) {
    legend.push_back(
        {chart.spread_label, [&out](double cx, double cy) {
           // The whisker symbol is a 12 px line centred on cx, with an 8 px upright at each end,
           // as in the rows.
           out.Empty("path",
                     {{"class", "whisker"},
                      {"d", fmt::format("M{} {}h12M{} {}v8M{} {}v8", FormatCoordinate(cx - 6),
                                        FormatCoordinate(cy), FormatCoordinate(cx - 6),
                                        FormatCoordinate(cy - 4), FormatCoordinate(cx + 6),
                                        FormatCoordinate(cy - 4))}});
         }});
  }
  if (drawn.reference) {
    legend.push_back({label_of_reference, [&out](double cx, double cy) {
                        out.Empty("path", {{"class", "median"},
                                           {"d", fmt::format("M{} {}v10", FormatCoordinate(cx),
                                                             FormatCoordinate(cy - 5))}});
                      }});
  }
  if (drawn.any_marked) {
    // Bars from zero mark with a hatched rectangle; dot charts mark with an outlined square
    // instead of a circle.
    if (chart.from_zero) {
      legend.push_back(
          {"hatched ▲: " + drawn.marked_word, [&out, &hatch](double cx, double cy) {
             out.Empty(
                 "rect",
                 {{"x", cx - 6}, {"y", cy - 5}, {"width", 12}, {"height", 10}, {"fill", hatch}});
           }});
    } else {
      legend.push_back({"hollow ▲: " + drawn.marked_word, [&out](double cx, double cy) {
                          out.Empty("path", {{"class", "mark-warn"},
                                             {"d", frame::SquarePath(cx, cy, kDotRadius)}});
                        }});
    }
  }
  return legend;
}

// The frame: room left for the labels, right for the longest value and mark
// word, above for the legend, and a row for each bar.
frame::Frame FrameOf(const BarChart& chart, const DrawnBars& drawn, const frame::Axis& axis,
                     const std::vector<frame::LegendItem>& legend) {
  frame::Frame frame;
  // Fixed margins: 132 px on the left for labels of up to 18 characters, and at least 108 px on
  // the right for value text.
  frame.left = 132.0;
  frame.right = 108.0;
  for (const Bar* bar : drawn.bars) {
    if (!bar->marked) continue;
    // Characters to the right of a marked bar: the value text, 2 for the gap and triangle, and the
    // word (6 for the default "marked"). At 7.4 px each plus 24 px, value "12.5" with word "slow"
    // needs 98 px and keeps 108, while "regression" needs 142.4.
    const std::size_t chars = FormatNumber(bar->value, chart.decimals).size() + 2 +
                              (bar->mark_word.empty() ? 6 : bar->mark_word.size());
    frame.right = std::max(frame.right, 24.0 + 7.4 * static_cast<double>(chars));
  }
  frame.top = 16.0 + frame::kLegendLine * frame::LegendLines(frame.width, legend);
  // The height grows by one row per drawn bar below the legend.
  frame.height = frame.top + kRowHeight * static_cast<double>(drawn.bars.size()) + frame.bottom;
  // The axis bounds are rounded outward to whole steps, so the first and last ticks fall on the
  // plot's edges.
  frame.x_lo = axis.lo;
  frame.x_hi = axis.hi;
  return frame;
}

// Grid lines at the ticks, behind the bars.
void DrawGrid(Writer& out, const frame::Frame& frame, const frame::Axis& axis) {
  std::string grid;
  for (const double tick : axis.ticks) {
    // Every tick adds one vertical segment, from 4 px above the plot top to its bottom, to a
    // single path element.
    grid += fmt::format("M{} {}V{}", FormatCoordinate(frame.X(tick)),
                        FormatCoordinate(frame.top - 4), FormatCoordinate(frame.plot_bottom()));
  }
  out.Empty("path", {{"class", "grid"}, {"d", grid}});
}

// The paths the rows add to, drawn once after every row.
struct RowPaths {
  std::string plain_bars;
  std::string whiskers;
  std::string dots;
  std::string marked_dots;
};

// The bar or dot of one row at height `y`; returns where its value's text
// starts. A marked bar is hatched and outlined on its own.
double DrawMark(Writer& out, const BarChart& chart, const frame::Frame& frame, const Bar& bar,
                double y, const std::string& hatch, RowPaths& paths) {
  // The bar spans from zero to the value on whichever side it lies: -3 runs from X(-3) to X(0), so
  // for a negative bar the value text starts to the right of the zero line.
  const double x0 = frame.X(std::min(0.0, bar.value));
  const double x1 = frame.X(std::max(0.0, bar.value));
  if (!chart.from_zero) {
    const double x = frame.X(bar.value);
    if (bar.marked) {
      paths.marked_dots += frame::SquarePath(x, y, kDotRadius);
    } else {
      paths.dots += frame::CirclePath(x, y, kDotRadius);
    }
    // The value text starts at the dot's right edge.
    return x + kDotRadius;
  }
  if (bar.marked) {
    // A width of at least 1 px keeps a bar of value zero visible.
    out.Empty("rect", {{"x", x0},
                       {"y", y - kBarHeight / 2},
                       {"width", std::max(x1 - x0, 1.0)},
                       {"height", kBarHeight},
                       {"fill", hatch}});
    out.Empty("rect", {{"class", "outline-warn"},
                       {"x", x0},
                       {"y", y - kBarHeight / 2},
                       {"width", std::max(x1 - x0, 1.0)},
                       {"height", kBarHeight}});
  } else {
    // The bar outline goes from the top-left corner right to the end, down the bar's height, back
    // to x0, and closes.
    paths.plain_bars +=
        fmt::format("M{} {}H{}v{}H{}z", FormatCoordinate(x0), FormatCoordinate(y - kBarHeight / 2),
                    FormatCoordinate(std::max(x1, x0 + 1.0)), FormatCoordinate(kBarHeight),
                    FormatCoordinate(x0));
  }
  return x1;
}

// One row: its label, its bar or dot, its whisker, its value and mark word.
void DrawRow(Writer& out, const BarChart& chart, const frame::Frame& frame, const Bar& bar,
             std::size_t row, const std::string& hatch, RowPaths& paths) {
  const int decimals = chart.decimals;
  // y is the row's centre: row 0 sits at top+12 and row 2 at top+60.
  const double y = frame.top + kRowHeight * static_cast<double>(row) + kRowHeight / 2.0;
  out.Element("text", {{"text-anchor", "end"}, {"x", frame.plot_left() - 8.0}, {"y", y + 4.0}},
              Shorten(bar.label, kLabelChars));
  double text_x = DrawMark(out, chart, frame, bar, y, hatch, paths);
  if (Spread(bar)) {
    const double w0 = frame.X(*bar.low);
    const double w1 = frame.X(*bar.high);
    paths.whiskers +=
        fmt::format("M{} {}H{}M{} {}v8M{} {}v8", FormatCoordinate(w0), FormatCoordinate(y),
                    FormatCoordinate(w1), FormatCoordinate(w0), FormatCoordinate(y - 4),
                    FormatCoordinate(w1), FormatCoordinate(y - 4));
    // The value text starts after whichever reaches further right, the bar or the whisker's high
    // end.
    text_x = std::max(text_x, w1);
  }
  out.Element("text", {{"x", text_x + 6.0}, {"y", y + 4.0}}, FormatNumber(bar.value, decimals));
  if (bar.marked) {
    const std::string word = fmt::format("▲ {}", bar.mark_word.empty() ? "marked" : bar.mark_word);
    // The word's x adds 7.4 px per character of the value text, the same estimate FrameOf used to
    // widen the right margin, so the word fits inside it.
    out.Element(
        "text",
        {{"class", "warn"},
         {"x", text_x + 14.0 + 7.4 * static_cast<double>(FormatNumber(bar.value, decimals).size())},
         {"y", y + 4.0}},
        word);
  }
}

// Every row, then the paths they share, dots over their whiskers, and the
// reference line.
void DrawRows(Writer& out, const BarChart& chart, const DrawnBars& drawn, const frame::Frame& frame,
              const std::string& hatch) {
  RowPaths paths;
  for (std::size_t i = 0; i < drawn.bars.size(); ++i) {
    DrawRow(out, chart, frame, *drawn.bars[i], i, hatch, paths);
  }
  // SVG paints later elements over earlier ones, so this order puts whiskers over plain bars,
  // marked squares over plain dots, and the reference line above everything.
  if (!paths.plain_bars.empty()) out.Empty("path", {{"class", "bar"}, {"d", paths.plain_bars}});
  if (!paths.whiskers.empty()) out.Empty("path", {{"class", "whisker"}, {"d", paths.whiskers}});
  if (!paths.dots.empty()) out.Empty("path", {{"class", "dots"}, {"d", paths.dots}});
  if (!paths.marked_dots.empty()) {
    out.Empty("path", {{"class", "mark-warn"}, {"d", paths.marked_dots}});
  }
  if (drawn.reference) {
    const double rx = frame.X(*chart.reference);
    // The reference line starts 6 px above the plot top, 2 px higher than the grid lines, so it
    // stands out from them.
    out.Empty("path",
              {{"class", "median"},
               {"d", fmt::format("M{} {}V{}", FormatCoordinate(rx), FormatCoordinate(frame.top - 6),
                                 FormatCoordinate(frame.plot_bottom()))}});
  }
}

// The table of the numbers beside the picture, and the reference's note.
void WriteNumbers(Writer& out, const BarChart& chart, const DrawnBars& drawn,
                  const std::string& value_label) {
  const int decimals = chart.decimals;
  Table table{"", {{"", false, true}, {value_label, true}}, {}, 16};
  // Low and high columns appear only if some bar has a spread; rows without one get empty cells,
  // so every row has one cell per column.
  if (drawn.any_spread) {
    table.columns.push_back({"low", true});
    table.columns.push_back({"high", true});
  }
  if (drawn.any_marked) table.columns.push_back({"mark", false, true});
  for (const Bar* bar : drawn.bars) {
    std::vector<std::string> row{bar->label, FormatNumber(bar->value, decimals)};
    if (drawn.any_spread) {
      row.push_back(Spread(*bar) ? FormatNumber(*bar->low, decimals) : "");
      row.push_back(Spread(*bar) ? FormatNumber(*bar->high, decimals) : "");
    }
    if (drawn.any_marked) row.push_back(bar->marked ? fmt::format("▲ {}", bar->mark_word) : "");
    table.rows.push_back(std::move(row));
  }
  out.Open("div", {{"class", "numbers"}});
  WriteTable(out, table);
  if (drawn.reference) {
    // The default label matches the legend's, so the note and the legend name the line the same
    // way.
    out.Element("p", {{"class", "note"}},
                fmt::format("Dashed line: {}, {}.",
                            chart.reference_label.empty() ? "reference" : chart.reference_label,
                            FormatNumber(*chart.reference, decimals)));
  }
  out.Close();
}

}  // namespace

void WriteBarChart(Writer& out, const BarChart& chart) {
  const DrawnBars drawn = DrawableBars(chart);
  // drawn.bars is a subset of chart.bars, so the difference is the number of values left out; 0
  // gives an empty note.
  frame::OpenFigure(out, chart.caption, frame::LeftOutNote(chart.bars.size() - drawn.bars.size()));
  // With nothing drawable, the figure holds only the caption and this sentence, with no SVG and no
  // table.
  if (drawn.bars.empty()) {
    WriteParagraph(out, "No values to draw.");
    out.Close();
    return;
  }
  // Raising hi to at least lo+1e-9 keeps hi above lo, for example for a single dot at 5 with
  // from_zero false, where lo and hi are both 5.
  const frame::Axis axis = frame::NiceAxis(drawn.lo, std::max(drawn.hi, drawn.lo + 1e-9), 5);
  // The legend lambdas hold this string by reference. It is assigned inside the SVG before
  // DrawLegend runs, so the legend's fill gets the pattern's url.
  std::string hatch;  // defined in the picture below
  const std::vector<frame::LegendItem> legend = LegendOf(out, chart, drawn, hatch);
  const frame::Frame frame = FrameOf(chart, drawn, axis, legend);
  const std::string value_label = chart.unit.empty()
                                      ? chart.value_label
                                      : fmt::format("{} ({})", chart.value_label, chart.unit);
  frame::OpenSvg(out, frame, chart.caption,
                 fmt::format("{} bars of {}{}", drawn.bars.size(), value_label,
                             drawn.any_spread ? ", whiskers: " + chart.spread_label : ""));
  // Only hatched bars need the pattern; marked dots use squares.
  if (drawn.any_marked && chart.from_zero) hatch = frame::DefineHatch(out);
  // The grid is drawn first so the bars cover it.
  DrawGrid(out, frame, axis);
  frame::DrawLegend(out, frame.width, legend);
  DrawRows(out, chart, drawn, frame, hatch);
  frame::DrawXAxis(
      out, frame, axis.ticks, [&](double tick) { return FormatNumber(tick, axis.decimals); },
      value_label);
  frame::CloseSvg(out);
  // The numbers table follows the closed SVG, inside the still-open figure.
  WriteNumbers(out, chart, drawn, value_label);
  out.Close();  // figure
}

}  // namespace html
