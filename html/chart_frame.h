// What the pictures of html/charts.h share: the choice of drawable values,
// nice axis bounds and ticks, the SVG frame with its axes, a hatch pattern
// and the figure around it. Internal to the html library.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "html/markup.h"

namespace html::frame {

// True for values a picture can show: finite and within kLargestDrawable.
bool Drawable(double value);

// The caption's note on values left out, empty when none was.
std::string LeftOutNote(std::size_t left_out);

// An axis from lo to hi with ticks at a "nice" step (1, 2 or 5 times a
// power of ten) and the decimals that step needs.
struct Axis {
  double lo = 0.0;
  double hi = 1.0;
  double step = 1.0;
  int decimals = 0;
  std::vector<double> ticks;
};
// The nice axis around [lo, hi] with about `ticks` ticks; lo == hi gets a
// small range around it. lo and hi must be drawable.
Axis NiceAxis(double lo, double hi, int ticks);
// The nice step near `raw` (> 0).
double NiceStep(double raw);
// The decimals a number needs to show `step`.
int DecimalsFor(double step);

// The drawing area: the SVG's size in user units and the plot inside its
// margins, with the data ranges mapped onto it.
struct Frame {
  double width = 520.0;
  double height = 300.0;
  double left = 62.0;
  double right = 20.0;
  double top = 34.0;
  double bottom = 46.0;
  double x_lo = 0.0, x_hi = 1.0;
  double y_lo = 0.0, y_hi = 1.0;

  double plot_left() const { return left; }
  double plot_right() const { return width - right; }
  double plot_top() const { return top; }
  double plot_bottom() const { return height - bottom; }
  double X(double x) const;
  double Y(double y) const;
};

// <figure> with its <figcaption> (caption and, when not empty, a note).
// A stacked figure puts its table below the picture instead of beside it,
// for wide pictures and wide tables.
void OpenFigure(Writer& out, std::string_view caption, std::string_view note, bool stacked = false);
// <div class="plot"><svg ...> labelled by a <title> of `title` and with a
// <desc> of `description`.
void OpenSvg(Writer& out, const Frame& frame, std::string_view title, std::string_view description);
// Ends the <svg> and its <div>.
void CloseSvg(Writer& out);

// A left value axis: grid lines at the ticks, their labels, and `label`
// written along the axis.
void DrawYAxis(Writer& out, const Frame& frame, const Axis& axis, std::string_view label);
// A bottom axis line with the ticks' labels given by `tick_label` at the x
// positions `ticks`, and `label` centred below.
void DrawXAxis(Writer& out, const Frame& frame, const std::vector<double>& ticks,
               const std::function<std::string(double)>& tick_label, std::string_view label);

// Defines a hatch pattern (warning colour, diagonal lines) in the SVG and
// returns its fill value, "url(#id)".
std::string DefineHatch(Writer& out);

// Where a picture's legend starts, above the plot.
inline constexpr double kLegendX = 8.0;
inline constexpr double kLegendY = 16.0;

// One legend entry at (x, y): a symbol drawn by `draw_symbol` at (x+6, y-4)
// then `text`. Returns the x after it.
double LegendEntry(Writer& out, double x, double y, std::string_view text,
                   const std::function<void(double, double)>& draw_symbol);

// A legend of several entries, left to right from kLegendX, wrapping to a
// new line (kLegendLine below) before an entry that would pass `width`.
inline constexpr double kLegendLine = 18.0;
struct LegendItem {
  std::string text;
  std::function<void(double, double)> draw_symbol;
};
// How many lines the legend takes.
int LegendLines(double width, const std::vector<LegendItem>& items);
void DrawLegend(Writer& out, double width, const std::vector<LegendItem>& items);

// Path data of a circle and of a square centred at (x, y), to be joined
// into one <path> for many marks.
std::string CirclePath(double x, double y, double radius);
std::string SquarePath(double x, double y, double half_side);

}  // namespace html::frame
