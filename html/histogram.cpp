// The distribution of round times: equal bins over nice bounds, and one
// hatched bar for the few longest times.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "html/chart_frame.h"
#include "html/charts.h"
#include "html/page.h"

namespace html {
namespace {

struct Bins {
  double lo = 0.0;    // the first bin's lower edge
  double step = 1.0;  // every bin's width
  std::vector<std::size_t> counts;
  std::size_t longer = 0;  // values above the last bin's upper edge
  double upper() const { return lo + step * static_cast<double>(counts.size()); }
};

// Bins over the sorted values up to their 99.5th percentile, about as many
// as the Rice rule gives (twice the cube root of the count), at a nice step.
Bins Bin(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  const double lo = sorted.front();
  const double hi =
      sorted[static_cast<std::size_t>(std::floor(0.995 * static_cast<double>(n - 1)))];
  const double target = std::clamp(std::ceil(2.0 * std::cbrt(static_cast<double>(n))), 1.0,
                                   static_cast<double>(kMaxHistogramBins));
  Bins bins;
  const double span = hi - lo;
  bins.step = span > 0.0 ? frame::NiceStep(span / target)
                         : frame::NiceStep(std::max(std::fabs(lo) * 0.01, 1e-6));
  bins.lo = std::floor(lo / bins.step) * bins.step;
  auto count = static_cast<std::size_t>(std::floor((hi - bins.lo) / bins.step)) + 1;
  while (count > kMaxHistogramBins) {
    bins.step *= 2.0;
    bins.lo = std::floor(lo / bins.step) * bins.step;
    count = static_cast<std::size_t>(std::floor((hi - bins.lo) / bins.step)) + 1;
  }
  bins.counts.assign(count, 0);
  for (const double value : sorted) {
    const double index = std::floor((value - bins.lo) / bins.step);
    if (index >= static_cast<double>(count)) {
      ++bins.longer;
    } else {
      ++bins.counts[static_cast<std::size_t>(std::max(index, 0.0))];
    }
  }
  return bins;
}

// The frame over the bins, the longer bar a bin apart after the last one,
// and the count axis in whole numbers: a step below one would label 0.5
// rounds.
frame::Frame FrameOf(const Bins& bins, frame::Axis& counts) {
  const std::size_t most =
      std::max(*std::max_element(bins.counts.begin(), bins.counts.end()), bins.longer);
  counts = frame::NiceAxis(0.0, static_cast<double>(std::max<std::size_t>(most, 1)), 4);
  if (counts.step < 1.0)
    counts = frame::NiceAxis(0.0, static_cast<double>(std::max<std::size_t>(most, 2)), 2);
  frame::Frame frame;
  frame.x_lo = bins.lo;
  frame.x_hi = bins.upper() + (bins.longer > 0 ? bins.step * 2.0 : 0.0);
  frame.y_lo = 0.0;
  frame.y_hi = counts.hi;
  return frame;
}

void DrawBins(Writer& out, const frame::Frame& frame, const Bins& bins) {
  std::string bars;
  for (std::size_t i = 0; i < bins.counts.size(); ++i) {
    if (bins.counts[i] == 0) continue;
    const double x0 = frame.X(bins.lo + bins.step * static_cast<double>(i));
    const double x1 = frame.X(bins.lo + bins.step * static_cast<double>(i + 1));
    const double top = frame.Y(static_cast<double>(bins.counts[i]));
    // One pixel of gap between bars; a bar is at least a pixel wide.
    bars += fmt::format("M{} {}H{}V{}H{}z", FormatCoordinate(x0 + 0.5),
                        FormatCoordinate(frame.plot_bottom()),
                        FormatCoordinate(std::max(x1 - 0.5, x0 + 1.5)), FormatCoordinate(top),
                        FormatCoordinate(x0 + 0.5));
  }
  out.Empty("path", {{"class", "bar"}, {"d", bars}});
}

// The hatched bar of the longest values, named in the corner above it,
// where no other bar reaches.
void DrawLonger(Writer& out, const frame::Frame& frame, const Bins& bins, const std::string& hatch,
                const std::string& unit) {
  const double x0 = frame.X(bins.upper() + bins.step * 1.0);
  const double x1 = frame.X(bins.upper() + bins.step * 2.0);
  const double top = frame.Y(static_cast<double>(bins.longer));
  out.Empty("rect", {{"x", x0},
                     {"y", top},
                     {"width", std::max(x1 - x0, 2.0)},
                     {"height", frame.plot_bottom() - top},
                     {"fill", hatch}});
  out.Empty("rect", {{"class", "outline-warn"},
                     {"x", x0},
                     {"y", top},
                     {"width", std::max(x1 - x0, 2.0)},
                     {"height", frame.plot_bottom() - top}});
  out.Element("text",
              {{"class", "warn"},
               {"text-anchor", "end"},
               {"x", frame.plot_right()},
               {"y", frame::kLegendY}},
              fmt::format("▲ {} longer than {} {}", bins.longer,
                          FormatNumber(bins.upper(), frame::DecimalsFor(bins.step)), unit));
}

// The x axis, its ticks only within the bins.
void DrawValueAxis(Writer& out, const frame::Frame& frame, const Bins& bins,
                   const std::string& value_label) {
  const frame::Axis x_axis = frame::NiceAxis(bins.lo, bins.upper(), 6);
  std::vector<double> x_ticks;
  for (const double tick : x_axis.ticks) {
    if (tick >= bins.lo - 1e-9 && tick <= bins.upper() + 1e-9) x_ticks.push_back(tick);
  }
  frame::DrawXAxis(
      out, frame, x_ticks, [&](double tick) { return FormatNumber(tick, x_axis.decimals); },
      value_label);
}

// The summary and the count of every bin, beside the picture.
void WriteNumbers(Writer& out, const Histogram& chart, const std::vector<double>& sorted,
                  const Bins& bins, const std::string& value_label) {
  const int decimals = frame::DecimalsFor(bins.step);
  Table table{
      "Values per bin",
      {{"from (" + chart.unit + ")", true}, {"below (" + chart.unit + ")", true}, {"count", true}},
      {},
      0};
  for (std::size_t i = 0; i < bins.counts.size(); ++i) {
    table.rows.push_back({FormatNumber(bins.lo + bins.step * static_cast<double>(i), decimals),
                          FormatNumber(bins.lo + bins.step * static_cast<double>(i + 1), decimals),
                          std::to_string(bins.counts[i])});
  }
  if (bins.longer > 0) {
    table.rows.push_back(
        {FormatNumber(bins.upper(), decimals), "longer", std::to_string(bins.longer)});
  }
  Table summary{"Summary",
                {{"", false}, {value_label, true}},
                {{"shortest", FormatNumber(sorted.front(), decimals + 1)},
                 {"longest", FormatNumber(sorted.back(), decimals + 1)},
                 {"count", std::to_string(sorted.size())},
                 {"bin width", FormatNumber(bins.step, decimals)}},
                12};
  out.Open("div", {{"class", "numbers"}});
  WriteTable(out, summary);
  WriteTable(out, table);
  out.Close();
}

}  // namespace

void WriteHistogram(Writer& out, const Histogram& chart) {
  std::vector<double> sorted;
  for (const double value : chart.values) {
    if (frame::Drawable(value)) sorted.push_back(value);
  }
  std::sort(sorted.begin(), sorted.end());
  frame::OpenFigure(out, chart.caption, frame::LeftOutNote(chart.values.size() - sorted.size()));
  if (sorted.empty()) {
    WriteParagraph(out, "No values to draw.");
    out.Close();
    return;
  }
  const Bins bins = Bin(sorted);
  frame::Axis counts;
  const frame::Frame frame = FrameOf(bins, counts);
  const std::string value_label = fmt::format("{} ({})", chart.value_label, chart.unit);
  frame::OpenSvg(
      out, frame, chart.caption,
      fmt::format("histogram of {} values of {} in {} bins of {} {}", sorted.size(), value_label,
                  bins.counts.size(), FormatCoordinate(bins.step), chart.unit));
  const std::string hatch = bins.longer > 0 ? frame::DefineHatch(out) : std::string();
  frame::DrawYAxis(out, frame, counts, "number of " + chart.count_label);
  DrawBins(out, frame, bins);
  if (bins.longer > 0) DrawLonger(out, frame, bins, hatch, chart.unit);
  DrawValueAxis(out, frame, bins, value_label);
  frame::CloseSvg(out);
  WriteNumbers(out, chart, sorted, bins, value_label);
  out.Close();  // figure
}

}  // namespace html
