/*
 * Turns benchmark results into the plain report for people or an indented JSON object for scripts.
 * A single RunResult is wrapped by SingleRun into a SeriesResult, so both outputs work from a
 * series. TextReport picks the one-run layout or the series layout, and each is assembled from
 * small line builders: headline, score, round times, rate sparkline, health figures, verdict and
 * stage table. JsonReport writes totals over AllThreads, which merges every run's threads, then
 * per-thread sums across the runs, the spread, and one RunJson object per run with its HealthJson.
 * An interrupted series claims no score: the text says "none" and the JSON holds null.
 */
#include "cli/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/round.h"
#include "bench/text.h"
#include "cli/health.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/round_times.h"
#include "cli/run_series.h"
#include "cli/runner.h"
#include "cli/system_info.h"
#include "cli/text_chart.h"

namespace {

// StageName indexes this array by the RoundStage value, so the names must keep the enum's order;
// the array holds kRoundStageCount entries.
constexpr std::array<std::string_view, kRoundStageCount> kStageNames = {
    "fill", "image", "encrypt", "compress", "decompress", "decrypt"};

// Arguments pass through a C variadic call, so only numbers and C strings may be given; callers
// pass std::string through c_str().
template <typename... Args>
std::string Format(const char* format, Args... args) {
  // snprintf cuts anything past 255 characters and always ends the buffer with a terminator, so a
  // longer line is truncated.
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

// Plural(1, "thread") gives "1 thread"; Plural(0, "run") and Plural(3, "run") give "0 runs" and "3
// runs".
std::string Plural(int64_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

using Json = nlohmann::ordered_json;

// The seed part follows the seed rule: no --seed means uptime seeding, one thread prints the seed
// itself, and with --threads 4 --seed 7 the line ends "thread k seeded with 7 + k".
std::string HeadLine(const BenchOptions& options) {
  std::string line = std::string("zorvandi-bench ") + ProgramVersion() + ": " +
                     Plural(options.threads, "thread") + ", " + std::to_string(options.seconds) +
                     " s, ";
  if (options.runs > 1) line += std::to_string(options.runs) + " runs, ";
  if (!options.seed) {
    line += "seeded from the uptime";
  } else if (options.threads == 1) {
    line += "seed " + std::to_string(*options.seed);
  } else {
    line += "thread k seeded with " + std::to_string(*options.seed) + " + k";
  }
  return line + "\n";
}

// The notes chain in a fixed order; with 3 runs, 2 threads and 30 s they read "median of 3 runs of
// the sum of 2 threads; rounds per minute / 100, scaled from 30 s". A series with no spread prints
// a score of 0.
std::string ScoreLine(const BenchOptions& options, const SeriesResult& series) {
  if (series.Interrupted()) {
    return "score: none (interrupted: a run cut short claims no score)\n";
  }
  std::string notes;
  if (series.runs.size() > 1) notes = "median of " + Plural(int64_t(series.runs.size()), "run");
  if (options.threads > 1) {
    if (!notes.empty()) notes += " of the ";
    notes += "sum of " + Plural(options.threads, "thread");
  }
  if (options.seconds != 60) {
    if (!notes.empty()) notes += "; ";
    notes += "rounds per minute / 100, scaled from " + std::to_string(options.seconds) + " s";
  }
  const std::optional<ScoreSpread> spread = SpreadOf(series.Scores());
  std::string line = "score: " + ScoreText(spread ? spread->median : 0.0);
  if (!notes.empty()) line += " (" + notes + ")";
  return line + "\n";
}

// The threads run side by side, so a run's elapsed time is its slowest thread's; no threads gives
// 0.
double LongestElapsedMs(const RunResult& result) {
  double longest = 0.0;
  for (const ThreadResult& thread : result.threads) longest = std::max(longest, thread.elapsed_ms);
  return longest;
}

// Each share is a stage's part of the sum of the stage means: stages of 2, 1 and 1 ms make a 4 ms
// round and the first stage 50.0 %. A zero round gives every share, the total row included, as 0.
std::string StageTable(const RunResult& result) {
  const std::array<double, kRoundStageCount> mean = result.MeanStageMs();
  double round_ms = 0.0;
  for (const double ms : mean) round_ms += ms;
  std::string table = "stage        ms/round   share\n";
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    const double share = round_ms > 0.0 ? 100.0 * mean[stage] / round_ms : 0.0;
    table += Format("%-10s %10.3f  %5.1f%%\n", std::string(kStageNames[stage]).c_str(), mean[stage],
                    share);
  }
  table += Format("%-10s %10.3f  %5.1f%%\n", "round", round_ms, round_ms > 0.0 ? 100.0 : 0.0);
  return table;
}

// Milliseconds to the microsecond: enough for a stage of a round, and stable
// to read.
double ToMicroseconds(double ms) { return std::round(ms * 1000.0) / 1000.0; }

// Every thread of every run in one result, for the totals and the stage
// table of a series.
RunResult AllThreads(const SeriesResult& series) {
  RunResult all;
  for (const RunRecord& run : series.runs) {
    // The threads are appended run after run, so totals, verify counts and stage means over the
    // result span every run of the series.
    all.threads.insert(all.threads.end(), run.result.threads.begin(), run.result.threads.end());
  }
  return all;
}

// One entry per thread, each the list of that thread's round times in milliseconds.
RoundTimes TimesOf(const RunResult& result) {
  RoundTimes times;
  for (const ThreadResult& thread : result.threads) times.push_back(thread.round_ms);
  return times;
}

// SummariseRoundTimes gives nothing when no round ran, and then the line says so instead of
// printing zeros.
std::string RoundTimeLine(const RoundTimes& times) {
  const std::optional<RoundTimeSummary> summary = SummariseRoundTimes(times);
  if (!summary) return "round time: none (no round ran)\n";
  return Format("round time: median %.3f ms, 5th percentile %.3f ms, 95th percentile %.3f ms\n",
                summary->median_ms, summary->p5_ms, summary->p95_ms);
}

// The rounds are split into kSparklineSlices slices of the run; the legend names the glyph that
// marks the median rate and the rate change one step of the sparkline stands for.
std::string RateLine(const RunResult& result) {
  const std::vector<double> rates = SliceRates(TimesOf(result), kSparklineSlices);
  if (rates.empty()) return "rate: none (no round ran)\n";
  return "rate: " + Sparkline(rates, kSparklineStep) +
         Format(" (%d slices of the run; \xE2\x96\x86 the median rate, a step %.0f %%)\n",
                static_cast<int>(rates.size()), kSparklineStep * 100.0);
}

// A share of 0.125 with "%.1f %%" and scale 100 reads "12.5 %"; a figure that could not be
// measured reads "unknown".
std::string Unknown(const std::optional<double>& value, const char* format, double scale = 1.0) {
  return value ? Format(format, *value * scale) : std::string("unknown");
}

// Round thread CPU shares are listed in thread order, one per round thread, each as a percentage
// or "unknown".
std::string HealthFiguresLine(const HealthFigures& figures) {
  std::string line = "health figures: round thread CPU ";
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    line += (index == 0 ? "" : ", ") + Unknown(figures.thread_cpu_share[index], "%.1f %%", 100.0);
  }
  line += "; other programs " + Unknown(figures.other_busy_cpus, "%.2f CPUs");
  line += "; steal " + Unknown(figures.steal_share, "%.1f %%", 100.0);
  line += "; throttle events " +
          (figures.throttle_events ? std::to_string(*figures.throttle_events) : "unknown");
  line += "; clock ";
  line += figures.clock ? Format("%.0f/%.0f/%.0f MHz (min/median/max)", figures.clock->min_mhz,
                                 figures.clock->median_mhz, figures.clock->max_mhz)
                        : std::string("unknown");
  // The drift carries its sign: 0.02 prints "+2.0 %".
  line += "; drift " + Unknown(figures.drift, "%+.1f %%", 100.0);
  return line + "\n";
}

std::string InterruptedLine(const SeriesResult& series) {
  return "interrupted: " + SignalName(series.stop_signal) +
         "; every thread stopped at the end of its round\n";
}

// Mismatched and empty rounds are summed over the threads apart from FailedRounds, which gives the
// total of failures.
std::string VerifyLine(const RunResult& result) {
  int64_t mismatched = 0;
  int64_t empty = 0;
  for (const ThreadResult& thread : result.threads) {
    mismatched += thread.mismatched_rounds;
    empty += thread.empty_rounds;
  }
  return "verify: " + Plural(result.TotalRounds(), "round") + " checked, " +
         std::to_string(result.FailedRounds()) + " failed (" + std::to_string(mismatched) +
         " mismatched, " + std::to_string(empty) + " empty)\n";
}

// An interrupted run claims no score, so its line shows "none (interrupted)" instead of a partial
// total.
std::string RunScoreText(const RunResult& result) {
  return result.Interrupted() ? std::string("none (interrupted)") : ScoreText(result.TotalScore());
}

// "pinned: thread 0 to CPU 0, thread 1 to CPU 1", or empty when no thread
// was pinned.
std::string PinnedText(const RunResult& result) {
  // A negative pinned_cpu marks an unpinned thread, which is skipped; a lone pinned thread drops
  // its index. Threads 0 on CPU 2 and 1 unpinned give "pinned: thread 0 to CPU 2".
  std::string text;
  for (std::size_t index = 0; index < result.threads.size(); ++index) {
    const int32_t cpu = result.threads[index].pinned_cpu;
    if (cpu < 0) continue;
    text += text.empty() ? "pinned: " : ", ";
    text += result.threads.size() == 1 ? Format("to CPU %d", cpu)
                                       : Format("thread %zu to CPU %d", index, cpu);
  }
  return text;
}

// The report of a single run.
std::string SingleRunReport(const BenchOptions& options, const SeriesResult& series) {
  // TextReport calls this only when runs holds at least one record, which front() needs.
  const RunRecord& run = series.runs.front();
  const RunResult& result = run.result;
  std::string report = HeadLine(options);
  if (const std::string pinned = PinnedText(result); !pinned.empty()) report += pinned + "\n";
  // Per-thread lines appear only with more than one thread; an interrupted thread shows a score of
  // "none".
  if (result.threads.size() > 1) {
    for (std::size_t index = 0; index < result.threads.size(); ++index) {
      const ThreadResult& thread = result.threads[index];
      const std::string score = thread.interrupted ? std::string("none") : ScoreText(thread.score);
      report += Format("thread %zu: score %s  rounds %d  elapsed %.0f ms  seed %u\n", index,
                       score.c_str(), thread.rounds, thread.elapsed_ms, thread.seed);
    }
  }
  // The interrupted line comes before the score line, so the reason precedes the "score: none" it
  // causes.
  if (series.Interrupted()) report += InterruptedLine(series);
  report += ScoreLine(options, series);
  report += "rounds: " + std::to_string(result.TotalRounds()) + "\n";
  report += Format("elapsed: %.0f ms\n", LongestElapsedMs(result));
  if (options.verify) report += VerifyLine(result);
  report += RoundTimeLine(TimesOf(result));
  report += RateLine(result);
  report += HealthFiguresLine(run.health);
  report += VerdictLine(run.verdict) + "\n";
  report += '\n';
  report += StageTable(result);
  return report;
}

// The report of several runs: a line for each, then the spread.
std::string SeriesReport(const BenchOptions& options, const SeriesResult& series) {
  std::string report = HeadLine(options);
  double elapsed_ms = 0.0;
  std::vector<std::size_t> disturbed;
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    const RunResult& result = series.runs[index].result;
    // Each run line shows its own round median, or 0.000 ms when the run finished no round.
    const std::optional<RoundTimeSummary> times = SummariseRoundTimes(TimesOf(result));
    const std::vector<double> rates = SliceRates(TimesOf(result), kSparklineSlices);
    report +=
        Format("run %zu: score %s  rounds %lld  elapsed %.0f ms  round median %.3f ms  ", index + 1,
               RunScoreText(result).c_str(), static_cast<long long>(result.TotalRounds()),
               LongestElapsedMs(result), times ? times->median_ms : 0.0) +
        "rate " + Sparkline(rates, kSparklineStep);
    if (const std::string pinned = PinnedText(result); !pinned.empty()) report += "  " + pinned;
    report += "\n";
    report += Format("run %zu ", index + 1) + VerdictLine(series.runs[index].verdict) + "\n";
    // Runs follow one another, so the series' elapsed time is the sum of each run's slowest
    // thread.
    elapsed_ms += LongestElapsedMs(result);
    // Disturbed runs are kept by their 1-based numbers, matching the "run N" lines above.
    if (!series.runs[index].verdict.clean) disturbed.push_back(index + 1);
  }
  if (series.Interrupted()) report += InterruptedLine(series);
  report += ScoreLine(options, series);
  const std::vector<double> scores = series.Scores();
  // The spread line needs a spread and at least two scores; a missing coefficient of variation
  // prints as 0.0 %.
  if (const std::optional<ScoreSpread> spread = SpreadOf(scores); spread && scores.size() > 1) {
    report += "spread: " + ScoreText(spread->min) + " to " + ScoreText(spread->max) +
              Format(" (%.1f %% of the median), coefficient of variation %.1f %%\n",
                     spread->range_share * 100.0, spread->variation.value_or(0.0) * 100.0);
    // SpreadOf decides the disagreement; kRunsDisagreeShare is used here only to quote the limit
    // in the text.
    if (spread->disagree) {
      report += Format(
          "the runs disagree: their scores differ by %.1f %% of the median, more than %.0f %%\n",
          spread->range_share * 100.0, kRunsDisagreeShare * 100.0);
    }
  }
  const RunResult all = AllThreads(series);
  report += "rounds: " + std::to_string(all.TotalRounds()) + "\n";
  report += Format("elapsed: %.0f ms\n", elapsed_ms);
  if (options.verify) report += VerifyLine(all);
  report += RoundTimeLine(TimesOf(all));
  // Five runs with runs 2 and 4 disturbed give "health: disturbed in 2 of 5 runs (2, 4)".
  if (disturbed.empty()) {
    report += "health: clean in " + Plural(int64_t(series.runs.size()), "run") + "\n";
  } else {
    report +=
        Format("health: disturbed in %zu of %zu runs (", disturbed.size(), series.runs.size());
    for (std::size_t index = 0; index < disturbed.size(); ++index) {
      report += (index == 0 ? "" : ", ") + std::to_string(disturbed[index]);
    }
    report += ")\n";
  }
  report += '\n';
  report += StageTable(all);
  return report;
}

// A missing figure becomes JSON null, so scripts can tell it apart from a measured zero.
Json Nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

// Json is ordered_json, so the stage keys keep kStageNames order in the output.
Json StageJson(const RunResult& result) {
  Json stages = Json::object();
  const std::array<double, kRoundStageCount> mean = result.MeanStageMs();
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    stages[std::string(kStageNames[stage])] = ToMicroseconds(mean[stage]);
  }
  return stages;
}

// run.result.threads is indexed by the same position as thread_cpu_share, so the health figures
// must hold one share per thread; the three arrays line up thread by thread.
Json HealthJson(const RunRecord& run) {
  const HealthFigures& figures = run.health;
  Json health;
  health["verdict"] = run.verdict.clean ? "clean" : "disturbed";
  health["line"] = VerdictLine(run.verdict);
  health["reasons"] = run.verdict.reasons;
  health["unchecked"] = run.verdict.unchecked;
  Json shares = Json::array();
  Json cpu = Json::array();
  Json wall = Json::array();
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    shares.push_back(Nullable(figures.thread_cpu_share[index]));
    const ThreadResult& thread = run.result.threads[index];
    // A negative cpu_ms is written as null; wall time has no such case and is always written.
    cpu.push_back(thread.cpu_ms >= 0.0 ? Json(ToMicroseconds(thread.cpu_ms)) : Json());
    wall.push_back(ToMicroseconds(thread.wall_ms));
  }
  health["thread_cpu_share"] = shares;
  health["thread_cpu_ms"] = cpu;
  health["thread_wall_ms"] = wall;
  health["other_busy_cpus"] = Nullable(figures.other_busy_cpus);
  health["steal_share"] = Nullable(figures.steal_share);
  health["throttle_events"] = figures.throttle_events ? Json(*figures.throttle_events) : Json();
  if (figures.clock) {
    health["clock_mhz"] = {{"min", figures.clock->min_mhz},
                           {"median", figures.clock->median_mhz},
                           {"max", figures.clock->max_mhz},
                           {"samples", figures.clock->samples}};
  } else {
    health["clock_mhz"] = nullptr;
  }
  health["drift"] = Nullable(figures.drift);
  return health;
}

// `number` is the 1-based position of the run in the series, set by the caller.
Json RunJson(const BenchOptions& options, const RunRecord& run, std::size_t number) {
  const RunResult& result = run.result;
  Json json;
  json["run"] = number;
  json["interrupted"] = result.Interrupted();
  Json seeds = Json::array();
  Json rounds = Json::array();
  Json elapsed = Json::array();
  Json scores = Json::array();
  Json round_ms = Json::array();
  for (const ThreadResult& thread : result.threads) {
    seeds.push_back(thread.seed);
    rounds.push_back(thread.rounds);
    elapsed.push_back(thread.elapsed_ms);
    // An interrupted thread has no score and gets null, keeping the array one entry per thread.
    scores.push_back(thread.interrupted ? Json() : Json(thread.score));
    Json times = Json::array();
    for (const double ms : thread.round_ms) times.push_back(ToMicroseconds(ms));
    round_ms.push_back(std::move(times));
  }
  json["seeds"] = seeds;
  json["rounds_per_thread"] = rounds;
  json["elapsed_ms_per_thread"] = elapsed;
  json["score_per_thread"] = scores;
  json["rounds"] = result.TotalRounds();
  json["score"] = result.Interrupted() ? Json() : Json(result.TotalScore());
  json["score_text"] = result.Interrupted() ? Json() : Json(ScoreText(result.TotalScore()));
  // Without --verify no round was checked, so the error count is null rather than a misleading 0.
  json["errors"] = options.verify ? Json(result.FailedRounds()) : Json();
  json["stage_ms"] = StageJson(result);
  if (const auto summary = SummariseRoundTimes(TimesOf(result))) {
    json["round_ms"] = {{"median", ToMicroseconds(summary->median_ms)},
                        {"p5", ToMicroseconds(summary->p5_ms)},
                        {"p95", ToMicroseconds(summary->p95_ms)}};
  } else {
    json["round_ms"] = nullptr;
  }
  json["round_ms_per_thread"] = round_ms;
  Json pinned = Json::array();
  for (const ThreadResult& thread : result.threads) {
    pinned.push_back(thread.pinned_cpu >= 0 ? Json(thread.pinned_cpu) : Json());
  }
  json["pinned_cpu_per_thread"] = pinned;
  const std::vector<double> rates = SliceRates(TimesOf(result), kSparklineSlices);
  Json rate_json = Json::array();
  // Slice rates are rounded to three decimals, like the millisecond figures.
  for (const double rate : rates) rate_json.push_back(std::round(rate * 1000.0) / 1000.0);
  json["rate_per_slice"] = rate_json;
  json["sparkline"] = Sparkline(rates, kSparklineStep);
  json["health"] = HealthJson(run);
  return json;
}

}  // namespace

// The enum value is used directly as the array index.
std::string_view StageName(RoundStage stage) {
  return kStageNames[static_cast<std::size_t>(stage)];
}

// NumberToText gives a sized Text that need not end in a terminator, so it is copied by data and
// size.
std::string ScoreText(double score) {
  const Text text = NumberToText(score);
  return std::string(text.data(), text.size());
}

std::string TextReport(const BenchOptions& options, const SeriesResult& series) {
  // No run at all means the series was stopped before the first run finished; only the headline
  // and the stop signal are written.
  if (series.runs.empty()) return HeadLine(options) + InterruptedLine(series);
  // The one-run layout is used only when a single run was asked for and a single run was produced;
  // everything else uses the series layout.
  if (options.runs <= 1 && series.runs.size() == 1) return SingleRunReport(options, series);
  return SeriesReport(options, series);
}

std::string TextReport(const BenchOptions& options, const RunResult& result) {
  // The run is wrapped as a series of one, so both layouts share one code path.
  return TextReport(options, SingleRun(result));
}

std::string JsonReport(const BenchOptions& options, const RunResult& result,
                       const MachineFacts& facts) {
  return JsonReport(options, SingleRun(result), facts);
}

std::string JsonReport(const BenchOptions& options, const SeriesResult& series,
                       const MachineFacts& facts) {
  // A score is claimed only when the series was not interrupted and SpreadOf found at least one
  // score.
  const RunResult all = AllThreads(series);
  const std::vector<double> scores = series.Scores();
  const std::optional<ScoreSpread> spread = SpreadOf(scores);
  const bool scored = !series.Interrupted() && spread.has_value();

  Json json;
  json["program"] = "zorvandi-bench";
  json["version"] = facts.version;
  json["zlib_version"] = facts.zlib_version;
  json["compiler"] = facts.compiler;
  json["cpu_model"] = facts.cpu_model;
  json["online_cpus"] = facts.online_cpus;
  json["threads"] = options.threads;
  json["seconds"] = options.seconds;
  json["seed"] = options.seed ? Json(*options.seed) : Json();
  // Over a series: the first run's seeds (the same in every run with
  // --seed), each thread's rounds and elapsed time summed over the runs,
  // and its median score over the finished runs.
  const std::size_t threads = series.runs.empty() ? 0 : series.runs.front().result.threads.size();
  Json seeds = Json::array();
  Json rounds = Json::array();
  Json elapsed = Json::array();
  Json thread_scores = Json::array();
  // The inner loop indexes every run's threads by the first run's positions, so every run must
  // have at least as many threads as the first.
  for (std::size_t index = 0; index < threads; ++index) {
    seeds.push_back(series.runs.front().result.threads[index].seed);
    int64_t thread_rounds = 0;
    double thread_elapsed = 0.0;
    std::vector<double> finished;
    for (const RunRecord& run : series.runs) {
      const ThreadResult& thread = run.result.threads[index];
      thread_rounds += thread.rounds;
      thread_elapsed += thread.elapsed_ms;
      if (!run.result.Interrupted()) finished.push_back(thread.score);
    }
    rounds.push_back(thread_rounds);
    elapsed.push_back(thread_elapsed);
    // The 50th percentile of the finished runs' scores is each thread's median; with no score
    // claimed, every entry is null.
    thread_scores.push_back(scored ? Nullable(Percentile(finished, 50.0)) : Json());
  }
  json["seeds"] = seeds;
  json["rounds_per_thread"] = rounds;
  json["elapsed_ms_per_thread"] = elapsed;
  json["score_per_thread"] = thread_scores;
  json["rounds"] = all.TotalRounds();
  // The score as a number, and as the exact text the window would show.
  json["score"] = scored ? Json(spread->median) : Json();
  json["score_text"] = scored ? Json(ScoreText(spread->median)) : Json();
  json["verify"] = options.verify;
  json["errors"] = options.verify ? Json(all.FailedRounds()) : Json();
  json["stage_ms"] = StageJson(all);

  // kResultFormat rises only when a field changes its meaning, so readers check it before trusting
  // the fields.
  json["format"] = kResultFormat;
  json["workload"] = kRoundWorkload;
  json["interrupted"] = series.Interrupted();
  json["signal"] = series.Interrupted() ? Json(SignalName(series.stop_signal)) : Json();
  json["runs_requested"] = series.runs_requested;
  // Health is "clean" only when there is at least one run and every run's verdict is clean; an
  // empty series reads "disturbed".
  bool clean = !series.runs.empty();
  for (const RunRecord& run : series.runs) clean = clean && run.verdict.clean;
  json["health"] = clean ? "clean" : "disturbed";
  if (spread) {
    json["spread"] = {{"median", spread->median},
                      {"min", spread->min},
                      {"max", spread->max},
                      {"range_share", spread->range_share},
                      {"variation", Nullable(spread->variation)},
                      {"disagree", spread->disagree}};
  } else {
    json["spread"] = nullptr;
  }
  Json runs = Json::array();
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    runs.push_back(RunJson(options, series.runs[index], index + 1));
  }
  json["runs"] = runs;
  // The dump indents by two spaces, and a newline is added so the object ends a line.
  return json.dump(2) + "\n";
}
