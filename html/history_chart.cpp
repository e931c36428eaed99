// A score over calendar time: shapes tell window runs from command runs,
// hollow warning marks tell disturbed runs.
#include <algorithm>
#include <array>
#include <chrono>

#include <fmt/format.h>

#include "html/chart_frame.h"
#include "html/charts.h"
#include "html/page.h"

namespace html {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

std::chrono::year_month_day DateOf(std::int64_t time_s) {
  return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds(std::chrono::seconds(time_s))));
}

std::string FormatDate(std::int64_t time_s) {
  const auto date = DateOf(time_s);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::int64_t SecondsOf(std::chrono::year_month_day date) {
  return std::chrono::sys_seconds(std::chrono::sys_days(date)).time_since_epoch().count();
}

// Ticks at whole hours, days or months, about five of them over the span,
// and how to label them.
struct TimeTicks {
  std::vector<double> ticks;
  bool with_hours = false;
};

TimeTicks TimeAxis(std::int64_t lo, std::int64_t hi) {
  TimeTicks result;
  const std::int64_t span = hi - lo;
  if (span <= 3 * kDay) {
    static constexpr std::int64_t kSteps[] = {kHour, 3 * kHour, 6 * kHour, 12 * kHour, kDay};
    std::int64_t step = kDay;
    for (const std::int64_t candidate : kSteps) {
      if (span / candidate <= 6) {
        step = candidate;
        break;
      }
    }
    result.with_hours = step < kDay;
    for (std::int64_t t = (lo / step + 1) * step; t <= hi; t += step) {
      result.ticks.push_back(static_cast<double>(t));
    }
    return result;
  }
  if (span <= 70 * kDay) {
    const std::int64_t step = span <= 7 * kDay ? kDay : span <= 21 * kDay ? 4 * kDay : 14 * kDay;
    for (std::int64_t t = (lo / kDay + 1) * kDay; t <= hi; t += step) {
      result.ticks.push_back(static_cast<double>(t));
    }
    return result;
  }
  // Whole months: the first of every 1st, 2nd, 3rd, 6th or 12th month.
  const auto months = span / (30 * kDay);
  const int step = months <= 6 ? 1 : months <= 12 ? 2 : months <= 20 ? 3 : months <= 40 ? 6 : 12;
  const auto first = DateOf(lo);
  std::chrono::year_month month = first.year() / first.month();
  month += std::chrono::months(1);
  while (static_cast<unsigned>(month.month()) % step != 1 % step) month += std::chrono::months(1);
  for (; SecondsOf(month / 1) <= hi; month += std::chrono::months(step)) {
    result.ticks.push_back(static_cast<double>(SecondsOf(month / 1)));
  }
  return result;
}

}  // namespace

std::string FormatTime(std::int64_t time_s) {
  const std::int64_t in_day = ((time_s % kDay) + kDay) % kDay;
  return fmt::format("{} {:02}:{:02}", FormatDate(time_s), in_day / kHour, in_day % kHour / 60);
}

namespace {

// The points of drawable scores within the calendar's years, oldest first.
std::vector<const HistoryPoint*> DrawablePoints(const HistoryChart& chart) {
  // Times beyond the years 1900 to 9000 are no run of ours; they would only
  // overflow the calendar.
  constexpr std::int64_t kEarliest = -2208988800;  // 1900-01-01
  constexpr std::int64_t kLatest = 221845392000;   // 9000-01-01
  std::vector<const HistoryPoint*> points;
  for (const HistoryPoint& point : chart.points) {
    if (frame::Drawable(point.score) && point.time_s >= kEarliest && point.time_s <= kLatest) {
      points.push_back(&point);
    }
  }
  std::stable_sort(points.begin(), points.end(), [](const HistoryPoint* a, const HistoryPoint* b) {
    return a->time_s < b->time_s;
  });
  return points;
}

// The frame over the points' times, with a little room on both sides so
// that the first and last marks are whole, and over their scores. Wider
// than the other pictures: time needs the room, and the table of runs goes
// below it.
frame::Frame FrameOf(const std::vector<const HistoryPoint*>& points, frame::Axis& y_axis) {
  double lo = points.front()->score;
  double hi = lo;
  for (const HistoryPoint* point : points) {
    lo = std::min(lo, point->score);
    hi = std::max(hi, point->score);
  }
  y_axis = frame::NiceAxis(lo, hi, 5);
  std::int64_t t0 = points.front()->time_s;
  std::int64_t t1 = points.back()->time_s;
  const std::int64_t pad = std::max<std::int64_t>((t1 - t0) / 40, kHour);
  t0 -= pad;
  t1 += pad;
  frame::Frame frame;
  frame.width = 720.0;
  frame.x_lo = static_cast<double>(t0);
  frame.x_hi = static_cast<double>(t1);
  frame.y_lo = y_axis.lo;
  frame.y_hi = y_axis.hi;
  return frame;
}

// How many marks of each kind the picture holds: [window, command][clean,
// disturbed].
using MarkCounts = std::array<std::array<std::size_t, 2>, 2>;

// One path per kind of mark: however many runs, four elements. Window
// runs, the fewer, are solid in the text colour so that they stand out
// among the command runs by shade as well as by shape.
MarkCounts DrawMarks(Writer& out, const frame::Frame& frame,
                     const std::vector<const HistoryPoint*>& points) {
  std::string marks[2][2];  // [kind][disturbed]
  MarkCounts counts{};
  for (const HistoryPoint* point : points) {
    const int kind = point->kind == RunKind::kWindow ? 0 : 1;
    const int disturbed = point->disturbed ? 1 : 0;
    const double x = frame.X(static_cast<double>(point->time_s));
    const double y = frame.Y(point->score);
    marks[kind][disturbed] +=
        kind == 0 ? frame::CirclePath(x, y, 3.6) : frame::SquarePath(x, y, 3.2);
    ++counts[kind][disturbed];
  }
  // Command runs first: window runs are the fewer, drawn on top.
  for (int disturbed = 0; disturbed < 2; ++disturbed) {
    for (int kind = 1; kind >= 0; --kind) {
      if (marks[kind][disturbed].empty()) continue;
      out.Empty("path", {{"class", disturbed   ? "mark-warn"
                                   : kind == 0 ? "mark-strong"
                                               : "mark"},
                         {"d", marks[kind][disturbed]}});
    }
  }
  return counts;
}

// The legend names only the marks the picture holds.
void DrawMarkLegend(Writer& out, const MarkCounts& counts) {
  double x = frame::kLegendX;
  if (counts[0][0] + counts[0][1] > 0) {
    x = frame::LegendEntry(out, x, frame::kLegendY, "window run", [&](double cx, double cy) {
      out.Empty("path", {{"class", "mark-strong"}, {"d", frame::CirclePath(cx, cy, 3.6)}});
    });
  }
  if (counts[1][0] + counts[1][1] > 0) {
    x = frame::LegendEntry(out, x, frame::kLegendY, "command run", [&](double cx, double cy) {
      out.Empty("path", {{"class", "mark"}, {"d", frame::SquarePath(cx, cy, 3.2)}});
    });
  }
  if (counts[0][1] + counts[1][1] > 0) {
    frame::LegendEntry(out, x, frame::kLegendY, "hollow: disturbed", [&](double cx, double cy) {
      out.Empty("path", {{"class", "mark-warn"}, {"d", frame::CirclePath(cx, cy, 3.6)}});
    });
  }
}

void DrawTimeAxis(Writer& out, const frame::Frame& frame) {
  const TimeTicks time_ticks =
      TimeAxis(static_cast<std::int64_t>(frame.x_lo), static_cast<std::int64_t>(frame.x_hi));
  frame::DrawXAxis(
      out, frame, time_ticks.ticks,
      [&](double tick) {
        const auto t = static_cast<std::int64_t>(tick);
        return time_ticks.with_hours ? FormatTime(t).substr(5) : FormatDate(t);
      },
      "date (UTC)");
}

// Newest first: the latest runs are the ones people look up.
void WriteRunTable(Writer& out, const HistoryChart& chart,
                   const std::vector<const HistoryPoint*>& points, const std::string& score_label) {
  Table table{"Runs, newest first",
              {{"time (UTC)", false, true},
               {"run", false, true},
               {score_label, true},
               {"health", false, true},
               {"note", false}},
              {},
              10};
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    const HistoryPoint& point = **it;
    table.rows.push_back({FormatTime(point.time_s),
                          point.kind == RunKind::kWindow ? "● window" : "■ command",
                          FormatNumber(point.score, chart.decimals),
                          point.disturbed ? "▲ disturbed" : "", point.note});
  }
  out.Open("div", {{"class", "numbers"}});
  WriteTable(out, table);
  out.Close();
}

}  // namespace

void WriteHistoryChart(Writer& out, const HistoryChart& chart) {
  const std::vector<const HistoryPoint*> points = DrawablePoints(chart);
  frame::OpenFigure(out, chart.caption, frame::LeftOutNote(chart.points.size() - points.size()),
                    true);
  if (points.empty()) {
    WriteParagraph(out, "No runs to draw.");
    out.Close();
    return;
  }
  frame::Axis y_axis;
  const frame::Frame frame = FrameOf(points, y_axis);
  const std::string score_label = chart.unit.empty()
                                      ? chart.score_label
                                      : fmt::format("{} ({})", chart.score_label, chart.unit);
  frame::OpenSvg(out, frame, chart.caption,
                 fmt::format("{} of {} runs against time", score_label, points.size()));
  frame::DrawYAxis(out, frame, y_axis, score_label);
  DrawMarkLegend(out, DrawMarks(out, frame, points));
  DrawTimeAxis(out, frame);
  frame::CloseSvg(out);
  WriteRunTable(out, chart, points, score_label);
  out.Close();  // figure
}

}  // namespace html
