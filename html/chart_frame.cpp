/*
 * Shared drawing pieces for the charts: a frame that maps data values to SVG coordinates inside
 * its plot area, an axis whose ticks fall on round steps, figure and SVG wrappers, the two axes, a
 * hatch pattern, a legend laid out in lines, and circle and square path strings. A chart first
 * finds its value range, gets a NiceAxis from it, and sizes a Frame, counting legend lines with
 * LegendLines. It then opens the figure and the SVG, draws, and closes the SVG before it closes
 * the figure. LegendLines and DrawLegend break lines by the same rule, so the room reserved above
 * the plot matches what is drawn.
 */
#include "html/chart_frame.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "html/charts.h"

namespace html::frame {

// A value can be drawn only if it is finite and no larger in magnitude than kLargestDrawable.
bool Drawable(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestDrawable; }

// One value left out reads "1 value was ... and is not drawn."; zero gives an empty note.
std::string LeftOutNote(std::size_t left_out) {
  if (left_out == 0) return {};
  return fmt::format("{} {} not a finite number (or out of range) and {} not drawn.", left_out,
                     left_out == 1 ? "value was" : "values were", left_out == 1 ? "is" : "are");
}

double NiceStep(double raw) {
  // The step is rounded up to 1, 2 or 5 times a power of ten: 3.7 gives 5, 0.23 gives 0.5, and 12
  // gives 20. raw must be above zero, which NiceAxis's padding ensures.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  const double nice = fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0;
  return nice * magnitude;
}

int DecimalsFor(double step) {
  // A step of 0.05 needs two decimals, 0.5 one, 5 and 50 none.
  const int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return std::clamp(decimals, 0, 9);
}

Axis NiceAxis(double lo, double hi, int ticks) {
  if (hi < lo) std::swap(lo, hi);
  // Nearly equal bounds are widened by 5% of |lo|, but at least 1e-6: lo = hi = 5 becomes
  // 4.75..5.25.
  if (hi - lo < 1e-12 * std::max(1.0, std::fabs(hi))) {
    const double pad = std::max(std::fabs(lo) * 0.05, 1e-6);
    lo -= pad;
    hi += pad;
  }
  Axis axis;
  // With a tick count below 1, the range is divided by 1.
  axis.step = NiceStep((hi - lo) / std::max(ticks, 1));
  // For lo 3, hi 17 and 5 ticks, the raw step 2.8 becomes 5, the bounds become 0 and 20, count is
  // 4, and the ticks are 0, 5, 10, 15 and 20.
  axis.lo = std::floor(lo / axis.step) * axis.step;
  axis.hi = std::ceil(hi / axis.step) * axis.step;
  axis.decimals = DecimalsFor(axis.step);
  // Counted by index, so rounding never adds or drops the last tick.
  const auto count = static_cast<long>(std::llround((axis.hi - axis.lo) / axis.step));
  for (long i = 0; i <= count; ++i)
    axis.ticks.push_back(axis.lo + static_cast<double>(i) * axis.step);
  return axis;
}

double Frame::X(double x) const {
  const double span = x_hi - x_lo;
  // x_lo maps to the plot's left edge and x_hi to its right edge; with a zero span, every value
  // lands in the middle.
  const double share = span > 0.0 ? (x - x_lo) / span : 0.5;
  return plot_left() + share * (plot_right() - plot_left());
}

double Frame::Y(double y) const {
  const double span = y_hi - y_lo;
  // The share is taken from plot_bottom because SVG y grows downward, so y_lo lands at the bottom.
  const double share = span > 0.0 ? (y - y_lo) / span : 0.5;
  return plot_bottom() - share * (plot_bottom() - plot_top());
}

// The figcaption holds the caption and, after a line break, the note. Only the figcaption is
// closed here; the caller closes the figure.
void OpenFigure(Writer& out, std::string_view caption, std::string_view note, bool stacked) {
  if (stacked) {
    out.Open("figure", {{"class", "stacked"}});
  } else {
    out.Open("figure");
  }
  out.Open("figcaption").Text(caption);
  if (!note.empty()) {
    out.Empty("br");
    out.Element("span", {{"class", "note"}}, note);
  }
  out.Close();
}

void OpenSvg(Writer& out, const Frame& frame, std::string_view title,
             std::string_view description) {
  out.Open("div", {{"class", "plot"}});
  // The viewBox is the frame's size, so coordinates are in frame units however large the SVG is
  // shown.
  out.Open("svg", {{"class", "chart"},
                   {"viewBox", fmt::format("0 0 {} {}", FormatCoordinate(frame.width),
                                           FormatCoordinate(frame.height))},
                   {"role", "img"},
                   {"aria-label", title}});
  // The <title> shows as a tooltip; <desc> tells what is drawn.
  out.Element("title", title);
  out.Element("desc", description);
}

// Closes the svg and then the div that OpenSvg opened, in that order.
void CloseSvg(Writer& out) { out.Close().Close(); }

void DrawYAxis(Writer& out, const Frame& frame, const Axis& axis, std::string_view label) {
  std::string grid;
  for (const double tick : axis.ticks) {
    const double y = frame.Y(tick);
    grid += fmt::format("M{} {}H{}", FormatCoordinate(frame.plot_left()), FormatCoordinate(y),
                        FormatCoordinate(frame.plot_right()));
  }
  out.Empty("path", {{"class", "grid"}, {"d", grid}});
  out.Open("g", {{"class", "ticks"}, {"text-anchor", "end"}});
  for (const double tick : axis.ticks) {
    // Labels sit right-aligned 6 px left of the plot; the +4 lowers each baseline so the text sits
    // about centred on its grid line.
    out.Element("text", {{"x", frame.plot_left() - 6.0}, {"y", frame.Y(tick) + 4.0}},
                FormatNumber(tick, axis.decimals));
  }
  out.Close();
  // The axis's name and unit along it, read bottom to top.
  const double x = 14.0;
  const double y = (frame.plot_top() + frame.plot_bottom()) / 2.0;
  out.Element("text",
              {{"class", "muted"},
               {"text-anchor", "middle"},
               {"transform", fmt::format("translate({} {}) rotate(-90)", FormatCoordinate(x),
                                         FormatCoordinate(y))}},
              label);
}

void DrawXAxis(Writer& out, const Frame& frame, const std::vector<double>& ticks,
               const std::function<std::string(double)>& tick_label, std::string_view label) {
  // The axis line runs along the plot bottom, with a 5 px mark down at each tick and the tick
  // labels 18 px below it.
  const double base = frame.plot_bottom();
  std::string axis = fmt::format("M{} {}H{}", FormatCoordinate(frame.plot_left()),
                                 FormatCoordinate(base), FormatCoordinate(frame.plot_right()));
  for (const double tick : ticks) {
    axis += fmt::format("M{} {}v5", FormatCoordinate(frame.X(tick)), FormatCoordinate(base));
  }
  out.Empty("path", {{"class", "axis"}, {"d", axis}});
  out.Open("g", {{"class", "ticks"}, {"text-anchor", "middle"}});
  for (const double tick : ticks) {
    out.Element("text", {{"x", frame.X(tick)}, {"y", base + 18.0}}, tick_label(tick));
  }
  out.Close();
  out.Element("text",
              {{"class", "muted"},
               {"text-anchor", "middle"},
               {"x", (frame.plot_left() + frame.plot_right()) / 2.0},
               {"y", frame.height - 6.0}},
              label);
}

std::string DefineHatch(Writer& out) {
  // The returned url(#id) string is what fill attributes take, and the id comes from out.NewId.
  const std::string id = out.NewId("hatch");
  out.Open("defs");
  // Each 6×6 tile holds one vertical line, and the 45° rotation turns the tiled lines into
  // diagonal stripes.
  out.Open("pattern", {{"id", id},
                       {"patternUnits", "userSpaceOnUse"},
                       {"width", 6},
                       {"height", 6},
                       {"patternTransform", "rotate(45)"}});
  out.Empty("rect", {{"class", "hatch-ground"}, {"width", 6}, {"height", 6}});
  out.Empty("path", {{"class", "hatch-line"}, {"d", "M0 0V6"}});
  out.Close().Close();
  return "url(#" + id + ")";
}

namespace {

// The width of `text` at the pictures' 13 px font, roughly: wide (CJK)
// characters twice a Latin one.
double TextWidth(std::string_view text) {
  double width = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0u) == 0x80u) continue;
    // Lead bytes from 0xE3 up start UTF-8 sequences at U+3000 and above and count 13 px; every
    // other character counts 7.2, so "ab" measures 14.4.
    width += byte >= 0xE3 ? 13.0 : 7.2;
  }
  return width;
}

}  // namespace

double LegendEntry(Writer& out, double x, double y, std::string_view text,
                   const std::function<void(double, double)>& draw_symbol) {
  // The symbol is centred 6 px right of x and 4 px above the baseline; the next entry starts 18 px
  // after this one's text.
  draw_symbol(x + 6.0, y - 4.0);
  out.Element("text", {{"x", x + 16.0}, {"y", y}}, text);
  return x + 16.0 + TextWidth(text) + 18.0;
}

namespace {

// This matches LegendEntry's advance, so LegendLines predicts DrawLegend's line breaks exactly.
double EntryWidth(std::string_view text) { return 16.0 + TextWidth(text) + 18.0; }

}  // namespace

int LegendLines(double width, const std::vector<LegendItem>& items) {
  // An empty legend takes no lines, so FrameOf reserves no room for it.
  int lines = items.empty() ? 0 : 1;
  double x = kLegendX;
  for (const LegendItem& item : items) {
    // An entry wraps only if it is not first on its line, so a too-wide entry sits alone instead
    // of leaving an empty line; the trailing 18 px gap does not count toward fitting.
    if (x > kLegendX && x + EntryWidth(item.text) - 18.0 > width) {
      ++lines;
      x = kLegendX;
    }
    x += EntryWidth(item.text);
  }
  return lines;
}

void DrawLegend(Writer& out, double width, const std::vector<LegendItem>& items) {
  double x = kLegendX;
  double y = kLegendY;
  for (const LegendItem& item : items) {
    if (x > kLegendX && x + EntryWidth(item.text) - 18.0 > width) {
      y += kLegendLine;
      x = kLegendX;
    }
    x = LegendEntry(out, x, y, item.text, item.draw_symbol);
  }
}

std::string CirclePath(double x, double y, double radius) {
  // The circle is two half arcs, from its left point across the diameter and back, since one arc
  // that ends where it starts draws nothing.
  return fmt::format("M{} {}a{} {} 0 1 0 {} 0a{} {} 0 1 0 -{} 0", FormatCoordinate(x - radius),
                     FormatCoordinate(y), FormatCoordinate(radius), FormatCoordinate(radius),
                     FormatCoordinate(2 * radius), FormatCoordinate(radius),
                     FormatCoordinate(radius), FormatCoordinate(2 * radius));
}

// A square centred on (x, y), with sides of twice half_side.
std::string SquarePath(double x, double y, double half_side) {
  return fmt::format("M{} {}h{}v{}h-{}z", FormatCoordinate(x - half_side),
                     FormatCoordinate(y - half_side), FormatCoordinate(2 * half_side),
                     FormatCoordinate(2 * half_side), FormatCoordinate(2 * half_side));
}

}  // namespace html::frame
