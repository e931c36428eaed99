/*
 * Writes the plain-text report of a ResultRecord. TextReport calls RecordReport, which picks one
 * of three layouts: a head line with only the interruption when no run finished, SingleRunReport
 * for one run, and SeriesReport otherwise. Both report builders join line helpers in a fixed
 * order, reading the figures the record derives through Figures(). Helpers that have nothing to
 * show return an empty string, so their line simply drops out. RecordOfRuns builds the record from
 * the command's options.
 */
#include "cli/text_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/round.h"
#include "cli/options.h"
#include "cli/text_chart.h"
#include "measure/health.h"
#include "measure/round_times.h"
#include "measure/run_series.h"
#include "measure/run_texts.h"
#include "measure/runner.h"
#include "measure/speed_probe.h"
#include "measure/statistics.h"
#include "measure/steadiness.h"
#include "measure/system_info.h"
#include "results/plural.h"
#include "results/result_json.h"

namespace {

std::string HeadLine(const RunOptions& options) {
  std::string line = std::string("zorvandi-bench ") + ProgramVersion() + ": " +
                     Plural(options.threads, "thread") + ", " + std::to_string(options.seconds) +
                     " s, ";
  if (options.runs > 1) line += std::to_string(options.runs) + " runs, ";
  // Without a seed the uptime seeds the run. With several threads, thread k gets the seed plus k,
  // so the text shows that rule rather than a single seed.
  if (!options.seed) {
    line += "seeded from the uptime";
  } else if (options.threads == 1) {
    line += "seed " + std::to_string(*options.seed);
  } else {
    line += "thread k seeded with " + std::to_string(*options.seed) + " + k";
  }
  return line + "\n";
}

std::string ScoreLine(const RunOptions& options, const SeriesResult& series,
                      const ResultFigures& figures) {
  if (series.Interrupted()) {
    return "score: none (interrupted: a run cut short claims no score)\n";
  }
  std::string notes;
  if (series.runs.size() > 1) {
    // With --per-core and no --runs, each run is one CPU, so the median is counted in CPUs.
    notes = "median of " + Plural(int64_t(series.runs.size()),
                                  options.per_core && options.runs <= 1 ? "CPU" : "run");
  }
  if (options.threads > 1) {
    // Notes are joined so that they read as one phrase: the median part, then " of the " before
    // the thread sum, then "; " before the scaling note.
    if (!notes.empty()) notes += " of the ";
    notes += "sum of " + Plural(options.threads, "thread");
  }
  if (options.seconds != 60) {
    if (!notes.empty()) notes += "; ";
    notes += "rounds per minute / 100, scaled from " + std::to_string(options.seconds) + " s";
  }
  const std::optional<ScoreSpread>& spread = figures.spread;
  // A missing spread shows a score of 0.
  std::string line = "score: " + ScoreText(spread ? spread->median : 0.0);
  if (!notes.empty()) line += " (" + notes + ")";
  return line + "\n";
}

double LongestElapsedMs(const RunResult& result) {
  double longest = 0.0;
  // The run lasts as long as its slowest thread, so the run's elapsed time is the longest thread
  // time; with no threads it is 0.
  for (const ThreadResult& thread : result.threads) longest = std::max(longest, thread.elapsed_ms);
  return longest;
}

std::string StageTable(const RunResult& result) {
  const std::array<double, kRoundStageCount> mean = result.MeanStageMs();
  double round_ms = 0.0;
  for (const double ms : mean) round_ms += ms;
  std::string table = "stage        ms/round   share\n";
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    // Shares are percentages of the summed mean stage times. For example, stages of 1.0 and 3.0 ms
    // show 25.0 % and 75.0 %, and the round row shows 4.000 ms at 100.0 %. When the sum is zero,
    // every share is 0 rather than a division by zero.
    const double share = round_ms > 0.0 ? 100.0 * mean[stage] / round_ms : 0.0;
    table += fmt::format("{:<10} {:10.3f}  {:5.1f}%\n", StageName(static_cast<RoundStage>(stage)),
                         mean[stage], share);
  }
  table +=
      fmt::format("{:<10} {:10.3f}  {:5.1f}%\n", "round", round_ms, round_ms > 0.0 ? 100.0 : 0.0);
  return table;
}

std::string RoundTimeLine(const std::optional<RoundTimeSummary>& summary) {
  if (!summary) return "round time: none (no round ran)\n";
  return fmt::format(
      "round time: median {:.3f} ms, 5th percentile {:.3f} ms, 95th percentile {:.3f} ms\n",
      summary->median_ms, summary->p5_ms, summary->p95_ms);
}

std::string RateLine(const RunFigures& figures) {
  const std::vector<double>& rates = figures.slice_rates;
  if (rates.empty()) return "rate: none (no round ran)\n";
  // The step printed in the text is kSparklineStep as a whole percentage, the same step the
  // sparkline was drawn with.
  return "rate: " + Sparkline(rates, kSparklineStep) +
         fmt::format(" ({} slices of the run; \xE2\x96\x86 the median rate, a step {:.0f} %)\n",
                     rates.size(), kSparklineStep * 100.0);
}

// The figure as `text` writes it, or "unknown".
template <typename Text>
std::string Unknown(const std::optional<double>& value, Text text) {
  return value ? text(*value) : std::string("unknown");
}

// A fraction becomes a percentage with one decimal, so 0.123 reads "12.3 %".
std::string OneDecimalPercent(double share) { return fmt::format("{:.1f} %", share * 100.0); }

std::string HealthFiguresLine(const HealthFigures& figures) {
  std::string line = "health figures: round thread CPU ";
  // One share for each thread, in thread order; each missing share reads "unknown" on its own.
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    line += (index == 0 ? "" : ", ") + Unknown(figures.thread_cpu_share[index], OneDecimalPercent);
  }
  line += "; other programs " + Unknown(figures.other_busy_cpus, [](double cpus) {
            return fmt::format("{:.2f} CPUs", cpus);
          });
  line += "; steal " + Unknown(figures.steal_share, OneDecimalPercent);
  line += "; throttle events " +
          (figures.throttle_events ? std::to_string(*figures.throttle_events) : "unknown");
  line += "; clock ";
  line += figures.clock
              ? fmt::format("{:.0f}/{:.0f}/{:.0f} MHz (min/median/max)", figures.clock->min_mhz,
                            figures.clock->median_mhz, figures.clock->max_mhz)
              : std::string("unknown");
  // The sign is always shown, so a drift of 0.012 reads "+1.2 %".
  line += "; drift " + Unknown(figures.drift, [](double drift) {
            return fmt::format("{:+.1f} %", drift * 100.0);
          });
  return line + "\n";
}

// "effective speed: median 3.49, lowest 3.41 additions per ns (of 40
// slices)", or nothing without probe readings.
std::string EffectiveSpeedLine(const HealthFigures& figures) {
  if (!figures.speed) return {};
  return fmt::format(
      "effective speed: median {:.2f}, lowest {:.2f} additions per ns (of {} slices; a "
      "drop below {:.0f} % of the top for {:.1f} s or more is a health reason)\n",
      figures.speed->median, figures.speed->lowest, figures.speed->slice_speeds.size(),
      (1.0 - kMaxSpeedDrop) * 100.0, kMinSpeedDropMs / 1000.0);
}

// What the score of one run of this length can resolve, the score to that
// step and the score from the round times. The score line keeps the
// window's form; this line says how many of its decimals mean something.
std::string ResolutionLine(const RunOptions& options, const SeriesResult& series,
                           const ResultFigures& figures) {
  const std::optional<ScoreResolution>& resolution = figures.resolution;
  const std::optional<ScoreSpread>& spread = figures.spread;
  // There is no line for an interrupted series or when either figure is missing.
  if (!resolution || !spread || series.Interrupted()) return {};
  const int32_t decimals = figures.resolution_decimals;
  // The nested precision {:.{}f} takes its decimals from the next argument. With
  // resolution_decimals of 2, the step and the score from the round times show 3 decimals and the
  // median shows 2. A missing score from the times prints as 0.
  return fmt::format(
      "resolution: one round in {} s is {:.{}f} of the score ({:.1f} %); the score to that "
      "step {:.{}f}, from the round times {:.{}f}\n",
      options.seconds, resolution->score_units, decimals + 1, resolution->share * 100.0,
      spread->median, decimals, figures.score_from_times.value_or(0.0), decimals + 1);
}

// The runs' scores from their round times, which are not steps of whole
// rounds: their spread is the runs' own.
std::string TimeSpreadLine(const ResultFigures& figures) {
  const std::optional<ScoreSpread>& spread = figures.spread_from_times;
  // A spread needs at least two scores, so a single run gets no line.
  if (!spread || figures.scores_from_times.size() < 2) return {};
  return fmt::format(
      "spread from the round times: {:.3f} to {:.3f} ({:.1f} % of the median), coefficient of "
      "variation {:.1f} %\n",
      spread->min, spread->max, spread->range_share * 100.0,
      spread->variation.value_or(0.0) * 100.0);
}

std::string NoteLines(const HealthVerdict& verdict) {
  std::string lines;
  for (const std::string& note : verdict.notes) lines += "note: " + note + "\n";
  return lines;
}

std::string InterruptedLine(const SeriesResult& series) {
  return "interrupted: " + SignalName(series.stop_signal) +
         "; every thread stopped at the end of its round\n";
}

std::string VerifyLine(const RunResult& result) {
  int64_t mismatched = 0;
  int64_t empty = 0;
  for (const ThreadResult& thread : result.threads) {
    mismatched += thread.mismatched_rounds;
    empty += thread.empty_rounds;
  }
  // Failed rounds come from FailedRounds(); the mismatched and empty counts are summed over
  // threads and shown beside it.
  return "verify: " + Plural(result.TotalRounds(), "round") + " checked, " +
         std::to_string(result.FailedRounds()) + " failed (" + std::to_string(mismatched) +
         " mismatched, " + std::to_string(empty) + " empty)\n";
}

std::string RunScoreText(const RunResult& result) {
  return result.Interrupted() ? std::string("none (interrupted)") : ScoreText(result.TotalScore());
}

// "pinned: thread 0 to CPU 0, thread 1 to CPU 1", or empty when no thread
// was pinned.
std::string PinnedText(const RunResult& result) {
  std::string text;
  for (std::size_t index = 0; index < result.threads.size(); ++index) {
    const int32_t cpu = result.threads[index].pinned_cpu;
    if (cpu < 0) continue;
    // A negative pinned_cpu means the thread was not pinned. The prefix goes before the first
    // pinned thread only.
    text += text.empty() ? "pinned: " : ", ";
    // With a single thread there is no thread index to name.
    text += result.threads.size() == 1 ? fmt::format("to CPU {}", cpu)
                                       : fmt::format("thread {} to CPU {}", index, cpu);
  }
  return text;
}

// The report of a single run.
std::string SingleRunReport(const RunOptions& options, const SeriesResult& series,
                            const ResultFigures& figures) {
  // RecordReport calls this only when series.runs holds exactly one run. figures.runs is indexed
  // in step with series.runs, so front() of both is that run.
  const RunRecord& run = series.runs.front();
  const RunResult& result = run.result;
  std::string report = HeadLine(options);
  if (const std::string pinned = PinnedText(result); !pinned.empty()) report += pinned + "\n";
  // Per-thread lines appear only when there is more than one thread; otherwise they would repeat
  // the totals.
  if (result.threads.size() > 1) {
    for (std::size_t index = 0; index < result.threads.size(); ++index) {
      const ThreadResult& thread = result.threads[index];
      const std::string score = thread.interrupted ? std::string("none") : ScoreText(thread.score);
      report += fmt::format("thread {}: score {}  rounds {}  elapsed {:.0f} ms  seed {}\n", index,
                            score, thread.rounds, thread.elapsed_ms, thread.seed);
    }
  }
  if (series.Interrupted()) report += InterruptedLine(series);
  report += ScoreLine(options, series, figures);
  report += "rounds: " + std::to_string(result.TotalRounds()) + "\n";
  report += fmt::format("elapsed: {:.0f} ms\n", LongestElapsedMs(result));
  if (options.verify) report += VerifyLine(result);
  report += RoundTimeLine(figures.runs.front().round_ms);
  report += RateLine(figures.runs.front());
  report += EffectiveSpeedLine(run.health);
  report += ResolutionLine(options, series, figures);
  report += NoteLines(run.verdict);
  report += HealthFiguresLine(run.health);
  // VerdictLine's text ends without a newline, and the extra '\n' after it leaves a blank line
  // before the stage table.
  report += VerdictLine(run.verdict) + "\n";
  report += '\n';
  report += StageTable(result);
  return report;
}

// "health: clean in 3 runs", or "health: disturbed in 1 of 3 runs (2)"
// (with --per-core "(CPU 1)").
std::string SeriesHealthLine(const std::vector<std::string>& disturbed, std::size_t runs) {
  if (disturbed.empty()) return "health: clean in " + Plural(int64_t(runs), "run") + "\n";
  std::string line = fmt::format("health: disturbed in {} of {} runs (", disturbed.size(), runs);
  for (std::size_t index = 0; index < disturbed.size(); ++index) {
    line += (index == 0 ? "" : ", ") + disturbed[index];
  }
  return line + ")\n";
}

// "run 2"; with --per-core "CPU 1", or "CPU 1 run 2" with --runs.
std::string RunLabel(const RunOptions& options, const RunResult& result, std::size_t index) {
  const int32_t cpu = result.threads.empty() ? -1 : result.threads.front().pinned_cpu;
  if (!options.per_core || cpu < 0) return fmt::format("run {}", index + 1);
  if (options.runs <= 1) return fmt::format("CPU {}", cpu);
  // This numbering takes the runs of each CPU to be listed together, in groups of options.runs.
  // For example, with --runs 3, index 4 is run 2 of its CPU.
  return fmt::format("CPU {} run {}", cpu, index % static_cast<std::size_t>(options.runs) + 1);
}

// The report of several runs: a line for each, then the spread.
std::string SeriesReport(const RunOptions& options, const SeriesResult& series,
                         const ResultFigures& figures) {
  std::string report = HeadLine(options);
  double elapsed_ms = 0.0;
  std::vector<std::string> disturbed;
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    const RunResult& result = series.runs[index].result;
    const std::string label = RunLabel(options, result, index);
    // figures.runs[index] belongs to series.runs[index]. A run with no round times shows a median
    // of 0.
    const std::optional<RoundTimeSummary>& times = figures.runs[index].round_ms;
    const std::vector<double>& rates = figures.runs[index].slice_rates;
    report += fmt::format("{}: score {}  rounds {}  elapsed {:.0f} ms  round median {:.3f} ms  ",
                          label, RunScoreText(result), result.TotalRounds(),
                          LongestElapsedMs(result), times ? times->median_ms : 0.0) +
              "rate " + Sparkline(rates, kSparklineStep);
    if (const std::string pinned = PinnedText(result); !pinned.empty()) report += "  " + pinned;
    report += "\n";
    report += label + " " + VerdictLine(series.runs[index].verdict) + "\n";
    for (const std::string& note : series.runs[index].verdict.notes) {
      report += label + " note: " + note + "\n";
    }
    // Runs follow one another, so the series' elapsed time adds up each run's longest thread time.
    elapsed_ms += LongestElapsedMs(result);
    if (!series.runs[index].verdict.clean) {
      disturbed.push_back(
          options.per_core && label.rfind("CPU ", 0) == 0 ? label : std::to_string(index + 1));
    }
  }
  if (series.Interrupted()) report += InterruptedLine(series);
  report += ScoreLine(options, series, figures);
  const std::vector<double> scores = series.Scores();
  // The spread needs more than one score; with a single score it is skipped.
  if (const std::optional<ScoreSpread>& spread = figures.spread; spread && scores.size() > 1) {
    report += "spread: " + ScoreText(spread->min) + " to " + ScoreText(spread->max) +
              fmt::format(" ({:.1f} % of the median), coefficient of variation {:.1f} %\n",
                          spread->range_share * 100.0, spread->variation.value_or(0.0) * 100.0);
    if (spread->disagree) {
      report += fmt::format(
          "the {} disagree: their scores differ by {:.1f} % of the median, more than {:.0f} %\n",
          options.per_core ? "CPUs" : "runs", spread->range_share * 100.0,
          kRunsDisagreeShare * 100.0);
    }
  }
  report += TimeSpreadLine(figures);
  report += ResolutionLine(options, series, figures);
  // The round count, the verify line and the stage table below all use this merged result rather
  // than any single run.
  const RunResult all = series.AllThreads();
  report += "rounds: " + std::to_string(all.TotalRounds()) + "\n";
  report += fmt::format("elapsed: {:.0f} ms\n", elapsed_ms);
  if (options.verify) report += VerifyLine(all);
  report += RoundTimeLine(figures.round_ms);
  report += SeriesHealthLine(disturbed, series.runs.size());
  report += '\n';
  report += StageTable(all);
  return report;
}

}  // namespace

// Only these six option fields go into the record; facts default to empty when the caller gives
// none.
ResultRecord RecordOfRuns(const BenchOptions& options, SeriesResult series, MachineFacts facts) {
  ResultRecord record;
  record.facts = std::move(facts);
  record.options.threads = options.threads;
  record.options.seconds = options.seconds;
  record.options.seed = options.seed;
  record.options.runs = options.runs;
  record.options.verify = options.verify;
  record.options.per_core = options.per_core;
  record.series = std::move(series);
  return record;
}

namespace {

std::string RecordReport(const ResultRecord& record) {
  const RunOptions& options = record.options;
  const SeriesResult& series = record.series;
  // With no finished run there are no figures to derive, so the report is the head line and the
  // interruption only.
  if (series.runs.empty()) return HeadLine(options) + InterruptedLine(series);
  const ResultFigures& figures = record.Figures();
  // The single-run layout needs --runs of at most 1 and exactly one run; --per-core on several
  // CPUs gives several runs and so the series layout.
  if (options.runs <= 1 && series.runs.size() == 1) {
    return SingleRunReport(options, series, figures);
  }
  return SeriesReport(options, series, figures);
}

}  // namespace

std::string TextReport(const ResultRecord& record) {
  std::string text = RecordReport(record);
  // The emulator note always comes last, after whichever layout was chosen.
  if (record.facts.emulated) {
    text +=
        "speed: emulated: this program ran under a CPU emulator, so the score is the emulator's "
        "and is not comparable with native runs\n";
  }
  return text;
}
