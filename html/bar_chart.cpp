// Horizontal bars from zero (or dots), with whiskers for the spread, a
// reference line and marked bars hatched and named.
#include <algorithm>

#include <fmt/format.h>

#include "html/chart_frame.h"
#include "html/charts.h"
#include "html/page.h"

namespace html {
namespace {

constexpr double kRowHeight = 24.0;
constexpr double kBarHeight = 14.0;
constexpr double kDotRadius = 5.0;
constexpr std::size_t kLabelChars = 18;

// `text` cut to `chars` characters (not bytes, so UTF-8 stays whole), with
// "…" when cut; the table beside the picture has it whole.
std::string Shorten(std::string_view text, std::size_t chars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;
    if (count == chars) return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
    ++count;
  }
  return std::string(text);
}

bool Spread(const Bar& bar) {
  return bar.low && bar.high && frame::Drawable(*bar.low) && frame::Drawable(*bar.high);
}

}  // namespace

void WriteBarChart(Writer& out, const BarChart& chart) {
  std::vector<const Bar*> bars;
  // Bars start at zero; dots need only the values' own range.
  double hi = chart.from_zero ? 0.0 : -kLargestDrawable;
  double lo = chart.from_zero ? 0.0 : kLargestDrawable;
  for (const Bar& bar : chart.bars) {
    if (!frame::Drawable(bar.value)) continue;
    bars.push_back(&bar);
    hi = std::max(hi, bar.value);
    lo = std::min(lo, bar.value);
    if (Spread(bar)) {
      hi = std::max({hi, *bar.low, *bar.high});
      lo = std::min({lo, *bar.low, *bar.high});
    }
  }
  const bool reference = chart.reference && frame::Drawable(*chart.reference);
  if (reference) {
    hi = std::max(hi, *chart.reference);
    lo = std::min(lo, *chart.reference);
  }
  frame::OpenFigure(out, chart.caption, frame::LeftOutNote(chart.bars.size() - bars.size()));
  if (bars.empty()) {
    WriteParagraph(out, "No values to draw.");
    out.Close();
    return;
  }
  const frame::Axis axis = frame::NiceAxis(lo, std::max(hi, lo + 1e-9), 5);
  bool any_marked = false;
  bool any_spread = false;
  std::string marked_word;
  for (const Bar* bar : bars) {
    if (bar->marked && marked_word.empty())
      marked_word = bar->mark_word.empty() ? "marked" : bar->mark_word;
    any_marked = any_marked || bar->marked;
    any_spread = any_spread || Spread(*bar);
  }
  // The legend, only of what the picture holds.
  const std::string label_of_reference =
      chart.reference_label.empty() ? "reference" : chart.reference_label;
  std::string hatch;  // defined in the picture below
  std::vector<frame::LegendItem> legend;
  if (any_spread) {
    legend.push_back(
        {chart.spread_label, [&](double cx, double cy) {
           out.Empty("path",
                     {{"class", "whisker"},
                      {"d", fmt::format("M{} {}h12M{} {}v8M{} {}v8", FormatCoordinate(cx - 6),
                                        FormatCoordinate(cy), FormatCoordinate(cx - 6),
                                        FormatCoordinate(cy - 4), FormatCoordinate(cx + 6),
                                        FormatCoordinate(cy - 4))}});
         }});
  }
  if (reference) {
    legend.push_back({label_of_reference, [&](double cx, double cy) {
                        out.Empty("path", {{"class", "median"},
                                           {"d", fmt::format("M{} {}v10", FormatCoordinate(cx),
                                                             FormatCoordinate(cy - 5))}});
                      }});
  }
  if (any_marked) {
    if (chart.from_zero) {
      legend.push_back(
          {"hatched ▲: " + marked_word, [&](double cx, double cy) {
             out.Empty(
                 "rect",
                 {{"x", cx - 6}, {"y", cy - 5}, {"width", 12}, {"height", 10}, {"fill", hatch}});
           }});
    } else {
      legend.push_back({"hollow ▲: " + marked_word, [&](double cx, double cy) {
                          out.Empty("path", {{"class", "mark-warn"},
                                             {"d", frame::SquarePath(cx, cy, kDotRadius)}});
                        }});
    }
  }

  frame::Frame frame;
  frame.left = 132.0;
  // Room right of the plot for the longest value and mark word.
  frame.right = 108.0;
  for (const Bar* bar : bars) {
    if (!bar->marked) continue;
    const std::size_t chars = FormatNumber(bar->value, chart.decimals).size() + 2 +
                              (bar->mark_word.empty() ? 6 : bar->mark_word.size());
    frame.right = std::max(frame.right, 24.0 + 7.4 * static_cast<double>(chars));
  }
  frame.top = 16.0 + frame::kLegendLine * frame::LegendLines(frame.width, legend);
  frame.height = frame.top + kRowHeight * static_cast<double>(bars.size()) + frame.bottom;
  frame.x_lo = axis.lo;
  frame.x_hi = axis.hi;
  const std::string value_label = chart.unit.empty()
                                      ? chart.value_label
                                      : fmt::format("{} ({})", chart.value_label, chart.unit);
  frame::OpenSvg(out, frame, chart.caption,
                 fmt::format("{} bars of {}{}", bars.size(), value_label,
                             any_spread ? ", whiskers: " + chart.spread_label : ""));
  if (any_marked && chart.from_zero) hatch = frame::DefineHatch(out);

  // Grid lines at the ticks, behind the bars.
  std::string grid;
  for (const double tick : axis.ticks) {
    grid += fmt::format("M{} {}V{}", FormatCoordinate(frame.X(tick)),
                        FormatCoordinate(frame.top - 4), FormatCoordinate(frame.plot_bottom()));
  }
  out.Empty("path", {{"class", "grid"}, {"d", grid}});

  frame::DrawLegend(out, frame.width, legend);

  const int decimals = chart.decimals;
  std::string plain_bars;
  std::string whiskers;
  std::string dots;
  std::string marked_dots;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = *bars[i];
    const double y = frame.top + kRowHeight * static_cast<double>(i) + kRowHeight / 2.0;
    const double x0 = frame.X(std::min(0.0, bar.value));
    const double x1 = frame.X(std::max(0.0, bar.value));
    out.Element("text", {{"text-anchor", "end"}, {"x", frame.plot_left() - 8.0}, {"y", y + 4.0}},
                Shorten(bar.label, kLabelChars));
    double text_x = x1;
    if (!chart.from_zero) {
      const double x = frame.X(bar.value);
      if (bar.marked) {
        marked_dots += frame::SquarePath(x, y, kDotRadius);
      } else {
        dots += frame::CirclePath(x, y, kDotRadius);
      }
      text_x = x + kDotRadius;
    } else if (bar.marked) {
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
      plain_bars += fmt::format("M{} {}H{}v{}H{}z", FormatCoordinate(x0),
                                FormatCoordinate(y - kBarHeight / 2),
                                FormatCoordinate(std::max(x1, x0 + 1.0)),
                                FormatCoordinate(kBarHeight), FormatCoordinate(x0));
    }
    if (Spread(bar)) {
      const double w0 = frame.X(*bar.low);
      const double w1 = frame.X(*bar.high);
      whiskers +=
          fmt::format("M{} {}H{}M{} {}v8M{} {}v8", FormatCoordinate(w0), FormatCoordinate(y),
                      FormatCoordinate(w1), FormatCoordinate(w0), FormatCoordinate(y - 4),
                      FormatCoordinate(w1), FormatCoordinate(y - 4));
      text_x = std::max(text_x, w1);
    }
    out.Element("text", {{"x", text_x + 6.0}, {"y", y + 4.0}}, FormatNumber(bar.value, decimals));
    if (bar.marked) {
      const std::string word =
          fmt::format("▲ {}", bar.mark_word.empty() ? "marked" : bar.mark_word);
      out.Element("text",
                  {{"class", "warn"},
                   {"x", text_x + 14.0 +
                             7.4 * static_cast<double>(FormatNumber(bar.value, decimals).size())},
                   {"y", y + 4.0}},
                  word);
    }
  }
  if (!plain_bars.empty()) out.Empty("path", {{"class", "bar"}, {"d", plain_bars}});
  if (!whiskers.empty()) out.Empty("path", {{"class", "whisker"}, {"d", whiskers}});
  // Dots over their whiskers.
  if (!dots.empty()) out.Empty("path", {{"class", "dots"}, {"d", dots}});
  if (!marked_dots.empty()) out.Empty("path", {{"class", "mark-warn"}, {"d", marked_dots}});
  if (reference) {
    const double rx = frame.X(*chart.reference);
    out.Empty("path",
              {{"class", "median"},
               {"d", fmt::format("M{} {}V{}", FormatCoordinate(rx), FormatCoordinate(frame.top - 6),
                                 FormatCoordinate(frame.plot_bottom()))}});
  }
  frame::DrawXAxis(
      out, frame, axis.ticks, [&](double tick) { return FormatNumber(tick, axis.decimals); },
      value_label);
  frame::CloseSvg(out);

  Table table{"", {{"", false, true}, {value_label, true}}, {}, 16};
  if (any_spread) {
    table.columns.push_back({"low", true});
    table.columns.push_back({"high", true});
  }
  if (any_marked) table.columns.push_back({"mark", false, true});
  for (const Bar* bar : bars) {
    std::vector<std::string> row{bar->label, FormatNumber(bar->value, decimals)};
    if (any_spread) {
      row.push_back(Spread(*bar) ? FormatNumber(*bar->low, decimals) : "");
      row.push_back(Spread(*bar) ? FormatNumber(*bar->high, decimals) : "");
    }
    if (any_marked) row.push_back(bar->marked ? fmt::format("▲ {}", bar->mark_word) : "");
    table.rows.push_back(std::move(row));
  }
  out.Open("div", {{"class", "numbers"}});
  WriteTable(out, table);
  if (reference) {
    out.Element("p", {{"class", "note"}},
                fmt::format("Dashed line: {}, {}.",
                            chart.reference_label.empty() ? "reference" : chart.reference_label,
                            FormatNumber(*chart.reference, decimals)));
  }
  out.Close();
  out.Close();  // figure
}

}  // namespace html
