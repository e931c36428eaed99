// Writes sample report pages into the folder given as its one argument, for
// the validity and browser tests: a run of 20,000 rounds, per-CPU scores, a
// comparison, a history of 1,000 runs, and a page of hostile and broken
// input. Their data are made up, with a few exact numbers the tests look
// for (see the comments).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "html/charts.h"
#include "html/page.h"

namespace {

// A repeatable spread of values in [-1, 1) (no <random>: the same on every
// library).
class Noise {
 public:
  double Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
  }

 private:
  std::uint64_t state_ = 20;
};

bool Save(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream file(folder + "/" + name, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

// Round times around 2.4 ms with a slow stretch and a few stalls; rates
// are their inverses. The median 416.7 and the band are the caller's.
std::string RunPage() {
  Noise noise;
  std::vector<double> times_ms;
  for (int i = 0; i < 20000; ++i) {
    double t = 2.4 + 0.08 * noise.Next();
    if (i > 12000 && i < 13500) t *= 1.12;
    if (i % 4999 == 4998) t = 9.5;
    times_ms.push_back(t);
  }
  std::vector<double> rates;
  for (const double t : times_ms) rates.push_back(1000.0 / t);

  html::Page page("Zorvandi run on <script>alert(1)</script>",
                  "2026-12-13 12:00 UTC, 60 s, 2 threads");
  html::Writer& out = page.body();
  html::OpenSection(out, "Health");
  html::WriteVerdict(out, {html::Tone::kWarning,
                           "disturbed",
                           {"another process took 12 % of a CPU for 9 s",
                            "the rate dropped by 10.7 % from round 12001 to 13500"}});
  html::CloseSection(out);
  html::OpenSection(out, "Rate");
  // Exact numbers for the browser test: median 416.7, band 398.2 to 431.9.
  html::WriteRateChart(out, {"Rate over the run", "rounds/s", "round", rates, 416.7, 398.2, 431.9});
  html::WriteHistogram(out, {"Round times", "round time", "ms", "rounds", times_ms});
  html::CloseSection(out);
  html::OpenSection(out, "System");
  html::WriteFacts(out, "System facts",
                   {{"host", "<script>alert(1)</script>"},
                    {"CPU", "AMD Ryzen 7 \"5800X\" 8-Core & friends"},
                    {"threads", "2"},
                    {"options", "--seconds 60 --threads 2 --note 'a&b'"}});
  html::CloseSection(out);
  return page.Finish();
}

// 16 CPUs, CPU 5 and CPU 11 slow. CPU 5's score is 301.5 exactly.
std::string CoresPage() {
  std::vector<html::Bar> bars;
  Noise noise;
  for (int cpu = 0; cpu < 16; ++cpu) {
    const bool slow = cpu == 5 || cpu == 11;
    const double score = cpu == 5 ? 301.5 : (slow ? 322.0 : 415.0 + 6.0 * noise.Next());
    bars.push_back({"CPU " + std::to_string(cpu), score, score - 9.0, score + 7.5, slow, "slow"});
  }
  html::Page page("Zorvandi per-CPU run on host-1");
  html::Writer& out = page.body();
  html::OpenSection(out, "Score per CPU");
  html::WriteVerdict(out, {html::Tone::kWarning,
                           "2 CPUs slow",
                           {"CPU 5 and CPU 11 are 25 % below the median of all CPUs"}});
  html::WriteBarChart(out, {"Score per CPU", "score", "rounds/s", "5th–95th percentile of rounds",
                            bars, 414.2, "median of all CPUs", 1});
  html::CloseSection(out);
  return page.Finish();
}

// Baseline 412.3 against candidate 398.8, within noise.
std::string ComparisonPage() {
  html::Page page("Zorvandi comparison");
  html::Writer& out = page.body();
  html::OpenSection(out, "Comparison");
  html::WriteVerdict(out, {html::Tone::kNeutral,
                           "within noise",
                           {"difference −3.3 % (candidate against baseline)",
                            "Mann–Whitney U test over 3 and 3 runs: p = 0.40",
                            "the smallest p-value 3 and 3 runs can reach is 0.10"}});
  html::WriteBarChart(out, {"Score of each side",
                            "score",
                            "rounds/s",
                            "lowest to highest run",
                            {{"baseline", 412.3, 401.0, 420.6, false, ""},
                             {"candidate", 398.8, 380.2, 417.9, false, ""}},
                            std::nullopt,
                            "",
                            1,
                            /*from_zero=*/false});
  html::CloseSection(out);
  return page.Finish();
}

// 1,000 runs over two years, one in ten a window run, one in 25 disturbed;
// run 500 (2026-03-01 10:00 UTC) scored 987.6.
std::string HistoryPage() {
  Noise noise;
  std::vector<html::HistoryPoint> points;
  const std::int64_t start = 1704067200;  // 2024-01-01 00:00 UTC
  for (int i = 0; i < 1000; ++i) {
    html::HistoryPoint point;
    point.time_s = start + static_cast<std::int64_t>(i) * 63000;
    point.score = 950.0 + 0.02 * i + 12.0 * noise.Next();
    point.kind = i % 10 == 3 ? html::RunKind::kWindow : html::RunKind::kCommand;
    point.disturbed = i % 25 == 7;
    if (point.disturbed) point.score -= 60.0;
    if (i == 500) {
      point.time_s = 1772359200;  // 2026-03-01 10:00 UTC
      point.score = 987.6;
      point.note = "after the BIOS update";
    }
    points.push_back(point);
  }
  html::Page page("Zorvandi history of host-1");
  html::Writer& out = page.body();
  html::OpenSection(out, "History");
  html::WriteHistoryChart(out, {"Score over time, host-1", "score", "rounds/s", points, 1});
  html::CloseSection(out);
  return page.Finish();
}

// What no real run gives but a damaged file might: not-a-number and
// infinite values, bytes that are not UTF-8, control characters.
std::string BrokenPage() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  html::Page page("Broken input \x01\xff\xfe");
  html::Writer& out = page.body();
  html::WriteRateChart(
      out, {"Rate", "rounds/s", "round", {400.0, nan, 410.0, inf, -inf, 405.0}, nan, 1.0, inf});
  html::WriteHistogram(out, {"Round times", "round time", "ms", "rounds", {nan, inf}});
  html::WriteBarChart(out,
                      {"Bars",
                       "score",
                       "rounds/s",
                       "spread",
                       {{"a\xc3", nan, 1.0, 2.0, true, "slow"}, {"b", 5.0, nan, inf, false, ""}},
                       inf,
                       "ref",
                       1});
  html::WriteHistoryChart(out, {"History",
                                "score",
                                "rounds/s",
                                {{0, nan, html::RunKind::kWindow, true, ""},
                                 {1700000000, 12.5, html::RunKind::kCommand, false, "\x1b[31m"}},
                                1});
  return page.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = Save(folder, "run.html", RunPage()) && Save(folder, "cores.html", CoresPage()) &&
                  Save(folder, "comparison.html", ComparisonPage()) &&
                  Save(folder, "history.html", HistoryPage()) &&
                  Save(folder, "broken.html", BrokenPage());
  if (!ok) {
    std::fprintf(stderr, "cannot write the pages into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
