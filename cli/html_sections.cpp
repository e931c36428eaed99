#include "cli/html_sections.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "html/charts.h"
#include "html/page.h"
#include "measure/round_times.h"
#include "measure/statistics.h"
#include "results/mann_whitney.h"

namespace {

constexpr const char* kScoreUnit = "rounds/min ÷ 100";
// Every score on the page, in bars, reference lines and reasons, is written with these three
// decimals.
constexpr int kScoreDecimals = 3;
// A run of several threads is drawn over at most this many slices.
constexpr int32_t kMaxRateSlices = 2000;

std::string Score(double score) { return html::FormatNumber(score, kScoreDecimals); }

// `share` is a fraction: 0.056 is written "5.6 %".
std::string Percent(double share) { return html::FormatNumber(100.0 * share, 1) + " %"; }

std::string UtcText(std::time_t time) { return html::FormatTime(time) + " UTC"; }

// The rate of a run: each round's with one thread; with more, the whole
// run's over as many slices as its shortest thread has rounds.
html::RateChart RateChartOf(const RunResult& result, std::size_t number) {
  html::RateChart chart;
  const RoundTimes times = RoundTimesOf(result);
  // With one thread, each round time in ms becomes a rate in rounds per second: a 250 ms round
  // gives 4.0. A zero or negative time gives 0 instead of a division by it.
  if (result.threads.size() == 1) {
    chart.caption = fmt::format("Rate of run {}, each round", number);
    for (const double ms : times.front()) chart.rates.push_back(ms > 0.0 ? 1000.0 / ms : 0.0);
  } else {
    // The slice count is the round count of the thread with the fewest rounds, clamped to
    // 1..kMaxRateSlices. Threads of 300, 250 and 400 rounds give 250 slices. No threads, or a
    // thread without rounds, still give 1.
    std::size_t fewest = times.empty() ? 0 : times.front().size();
    for (const std::vector<double>& thread : times) fewest = std::min(fewest, thread.size());
    const auto slices = static_cast<int32_t>(std::clamp<std::size_t>(fewest, 1, kMaxRateSlices));
    chart.caption = fmt::format("Rate of run {}, its {} threads together, in {} equal slices",
                                number, result.threads.size(), slices);
    chart.x_label = "slice of the run";
    chart.rates = SliceRates(times, slices);
  }
  // When Percentile yields no value, 0 is used for the median and percentile lines.
  chart.median = Percentile(chart.rates, 50.0).value_or(0.0);
  chart.p5 = Percentile(chart.rates, 5.0).value_or(0.0);
  chart.p95 = Percentile(chart.rates, 95.0).value_or(0.0);
  return chart;
}

html::Histogram HistogramOf(const RunResult& result, std::size_t number) {
  html::Histogram chart;
  chart.caption = fmt::format("Round times of run {}", number);
  // The round times of all threads are pooled, thread after thread, into one histogram.
  for (const std::vector<double>& thread : RoundTimesOf(result)) {
    chart.values.insert(chart.values.end(), thread.begin(), thread.end());
  }
  return chart;
}

html::Verdict HealthVerdictOf(const RunRecord& run, std::size_t number) {
  html::Verdict verdict;
  // A disturbed run is shown as a warning. Each check that was not made becomes one more reason,
  // prefixed "not checked: ".
  verdict.tone = run.verdict.clean ? html::Tone::kGood : html::Tone::kWarning;
  verdict.word = fmt::format("run {}: {}", number, run.verdict.clean ? "clean" : "disturbed");
  verdict.reasons = run.verdict.reasons;
  for (const std::string& check : run.verdict.unchecked) {
    verdict.reasons.push_back("not checked: " + check);
  }
  return verdict;
}

std::vector<std::pair<std::string, std::string>> HealthFiguresOf(const RunRecord& run) {
  const HealthFigures& figures = run.health;
  std::vector<std::pair<std::string, std::string>> facts;
  // Every figure gets a row, and one without a value reads "not measured". Each run's table
  // therefore has one row per thread plus five more.
  const auto add = [&facts](std::string name, const std::optional<std::string>& value) {
    facts.emplace_back(std::move(name), value.value_or("not measured"));
  };
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    const std::optional<double>& share = figures.thread_cpu_share[index];
    add(fmt::format("thread {} ran (share of the wall time)", index + 1),
        share ? std::optional(Percent(*share)) : std::nullopt);
  }
  const auto number = [](const std::optional<double>& value, int decimals) {
    return value ? std::optional(html::FormatNumber(*value, decimals)) : std::nullopt;
  };
  add("other busy CPUs", number(figures.other_busy_cpus, 2));
  add("steal", figures.steal_share ? std::optional(Percent(*figures.steal_share)) : std::nullopt);
  add("thermal throttle events", figures.throttle_events
                                     ? std::optional(std::to_string(*figures.throttle_events))
                                     : std::nullopt);
  // The lowest, median and highest clock are rounded to whole MHz.
  add("clock (MHz, lowest / median / highest)",
      figures.clock
          ? std::optional(fmt::format("{} / {} / {}", html::FormatNumber(figures.clock->min_mhz, 0),
                                      html::FormatNumber(figures.clock->median_mhz, 0),
                                      html::FormatNumber(figures.clock->max_mhz, 0)))
          : std::nullopt);
  add("drift (last fifth against first)",
      figures.drift ? std::optional(Percent(*figures.drift)) : std::nullopt);
  return facts;
}

// The run's own figures, as its JSON gives them.
std::vector<std::pair<std::string, std::string>> RunFactsOf(const RunResult& result,
                                                            const RunFigures& figures) {
  // An interrupted run shows no score, but its rounds are still counted.
  std::vector<std::pair<std::string, std::string>> facts = {
      {"score", result.Interrupted() ? "none (interrupted)" : Score(result.TotalScore())},
      {"rounds", std::to_string(result.TotalRounds())},
  };
  for (std::size_t index = 0; index < result.threads.size(); ++index) {
    const ThreadResult& thread = result.threads[index];
    facts.emplace_back(fmt::format("thread {}: rounds, elapsed ms, seed", index + 1),
                       fmt::format("{}, {}, {}", thread.rounds,
                                   html::FormatNumber(thread.elapsed_ms, 0), thread.seed));
  }
  // The round-time rows appear only when the run's figures hold a round-time summary.
  if (const std::optional<RoundTimeSummary>& summary = figures.round_ms) {
    facts.emplace_back("round time median (ms)", html::FormatNumber(summary->median_ms, 3));
    facts.emplace_back("round time 5th percentile (ms)", html::FormatNumber(summary->p5_ms, 3));
    facts.emplace_back("round time 95th percentile (ms)", html::FormatNumber(summary->p95_ms, 3));
  }
  return facts;
}

void WriteRunDetail(html::Writer& out, const RunRecord& run, const RunFigures& figures,
                    std::size_t number) {
  // Each run detail is drawn as figures, rate chart, histogram and health figures, in that order.
  html::WriteFacts(out, fmt::format("Figures of run {}", number), RunFactsOf(run.result, figures));
  html::WriteRateChart(out, RateChartOf(run.result, number));
  html::WriteHistogram(out, HistogramOf(run.result, number));
  html::WriteFacts(out, fmt::format("Health figures of run {}", number), HealthFiguresOf(run));
}

// The score of each run, with the score it would have had at its 5th and
// 95th percentile rate, and whether the runs agree.
void WriteRuns(html::Writer& out, const ResultRecord& record) {
  html::BarChart chart;
  chart.caption = "Score of each run";
  chart.unit = kScoreUnit;
  chart.decimals = kScoreDecimals;
  chart.spread_label = "the score at the run's 5th–95th percentile rate";
  for (std::size_t index = 0; index < record.series.runs.size(); ++index) {
    const RunResult& result = record.series.runs[index].result;
    html::Bar bar;
    bar.label = fmt::format("run {}", index + 1);
    bar.value = result.TotalScore();
    // An interrupted run is drawn as a zero bar marked "interrupted", and the check below gives it
    // no whisker.
    if (result.Interrupted()) {
      bar.value = 0.0;
      bar.marked = true;
      bar.mark_word = "interrupted";
    }
    const RunFigures& figures = record.Figures().runs[index];
    const std::optional<double>& median = figures.slice_rate_median;
    // The whisker scales the score by the run's 5th and 95th percentile slice rates over their
    // median. A score of 24.0 with p5 20, median 25 and p95 27 spans 19.2 to 25.92. A missing or
    // zero median gives no whisker.
    if (!result.Interrupted() && median && *median > 0.0) {
      bar.low = bar.value * *figures.slice_rate_p5 / *median;
      bar.high = bar.value * *figures.slice_rate_p95 / *median;
    }
    // "disturbed" marks only a bar not already marked, so an interrupted run keeps its
    // "interrupted" mark.
    if (!record.series.runs[index].verdict.clean && !bar.marked) {
      bar.marked = true;
      bar.mark_word = "disturbed";
    }
    chart.bars.push_back(std::move(bar));
  }
  // Without a spread the chart gets no median line, and no agreement verdict is written.
  const std::optional<ScoreSpread>& spread = record.Figures().spread;
  if (spread) {
    chart.reference = spread->median;
    chart.reference_label = "median of the runs";
  }
  html::WriteBarChart(out, chart);
  if (!spread) return;
  html::Verdict verdict;
  verdict.tone = spread->disagree ? html::Tone::kWarning : html::Tone::kGood;
  verdict.word = spread->disagree ? "runs disagree" : "runs agree";
  // The reason restates spread->disagree as "more" or "no more" than kRunsDisagreeShare, next to
  // the span of the scores.
  verdict.reasons.push_back(fmt::format(
      "the scores span {} to {}, {} of their median {} ({} than the {} the runs of one "
      "machine may differ by)",
      Score(spread->min), Score(spread->max), Percent(spread->range_share), Score(spread->median),
      spread->disagree ? "more" : "no more", Percent(kRunsDisagreeShare)));
  if (spread->variation) {
    verdict.reasons.push_back("coefficient of variation " + Percent(*spread->variation));
  }
  html::WriteVerdict(out, verdict);
}

// The score of each CPU, with the spread of its runs; the slow ones marked.
void WritePerCore(html::Writer& out, const ResultRecord& record) {
  // An empty per_core list gets a sentence instead of a chart and a verdict.
  if (record.per_core.empty()) {
    html::WriteParagraph(out, "No CPU finished its runs.");
    return;
  }
  const CoreSummary summary = SummarizeCores(record.per_core);
  html::BarChart chart;
  chart.caption = "Score of each CPU (one thread pinned to it)";
  chart.unit = kScoreUnit;
  chart.decimals = kScoreDecimals;
  chart.spread_label = "lowest to highest of its runs";
  chart.reference = summary.median;
  chart.reference_label = "median of all CPUs";
  // Runs per CPU, at least 1 even when the options hold 0 or less.
  const auto runs = static_cast<std::size_t>(std::max(record.options.runs, 1));
  for (std::size_t index = 0; index < record.per_core.size(); ++index) {
    const CoreScore& core = record.per_core[index];
    html::Bar bar;
    bar.label = fmt::format("CPU {}", core.cpu);
    bar.value = core.score;
    // series.runs is read as consecutive blocks of `runs` runs, one block per CPU in per_core
    // order. With 3 runs per CPU, the CPU at index 2 uses runs 6 to 8. A block that would go past
    // series.runs, or a single run per CPU, gets no whisker.
    if (runs > 1 && (index + 1) * runs <= record.series.runs.size()) {
      std::vector<double> scores;
      for (std::size_t run = index * runs; run < (index + 1) * runs; ++run) {
        scores.push_back(record.series.runs[run].result.TotalScore());
      }
      bar.low = *std::min_element(scores.begin(), scores.end());
      bar.high = *std::max_element(scores.begin(), scores.end());
    }
    // A CPU is marked when SummarizeCores lists its number among the slow ones.
    bar.marked = std::find(summary.slow_cpus.begin(), summary.slow_cpus.end(), core.cpu) !=
                 summary.slow_cpus.end();
    bar.mark_word = "slow";
    chart.bars.push_back(std::move(bar));
  }
  html::WriteBarChart(out, chart);
  html::Verdict verdict;
  verdict.tone = summary.slow_cpus.empty() ? html::Tone::kGood : html::Tone::kWarning;
  verdict.word = summary.slow_cpus.empty() ? "no slow CPU"
                                           : fmt::format("{} slow CPU{}", summary.slow_cpus.size(),
                                                         summary.slow_cpus.size() == 1 ? "" : "s");
  verdict.reasons.push_back(
      fmt::format("a CPU is slow when its score lies more than {} below the median of all CPUs, {}",
                  Percent(kSlowCoreShare), Score(summary.median)));
  verdict.reasons.push_back(fmt::format("the CPUs span {} to {}, {} of the median",
                                        Score(summary.lowest), Score(summary.highest),
                                        Percent(summary.spread)));
  html::WriteVerdict(out, verdict);
}

std::vector<std::pair<std::string, std::string>> FactsOf(const ReportedResult& result) {
  const ResultRecord& record = result.loaded.record;
  // "made by" reads "the window" only when the loaded source is exactly "window"; any other source
  // reads as the command.
  std::vector<std::pair<std::string, std::string>> facts = {
      {"result", result.label},
      {"CPU model", record.facts.cpu_model},
      {"online CPUs", std::to_string(record.facts.online_cpus)},
      {"zorvandi-bench", record.facts.version},
      {"zlib", record.facts.zlib_version},
      {"compiler", record.facts.compiler},
      {"made by", result.loaded.source == "window" ? "the window" : "the command"},
  };
  // The host row, when the record has one, goes right after the result label.
  if (!result.loaded.host.empty()) facts.insert(facts.begin() + 1, {"host", result.loaded.host});
  if (record.saved_at) facts.emplace_back("saved at", UtcText(*record.saved_at));
  return facts;
}

std::vector<std::pair<std::string, std::string>> OptionsOf(const ResultRecord& record) {
  const RunOptions& options = record.options;
  // For per-core records, runs is the count per CPU from the options. Otherwise it is the number
  // of runs requested for the series.
  return {
      {"threads", std::to_string(options.threads)},
      {"seconds", std::to_string(options.seconds)},
      {"runs", options.per_core ? std::to_string(options.runs) + " per CPU"
                                : std::to_string(record.series.runs_requested)},
      {"per core", options.per_core ? "yes" : "no"},
      {"seed", options.seed ? std::to_string(*options.seed) : "from the uptime"},
      {"verify", options.verify ? "yes" : "no"},
  };
}

// The run whose score is the median of the runs (the first of two middle
// ones), or the last one when none finished.
std::size_t MedianRun(const SeriesResult& series) {
  std::vector<std::size_t> order;
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    if (!series.runs[index].result.Interrupted()) order.push_back(index);
  }
  // With every run interrupted, the last run is used. series.runs must not be empty;
  // WriteResultSections calls this only when it is not.
  if (order.empty()) return series.runs.size() - 1;
  std::sort(order.begin(), order.end(), [&series](std::size_t a, std::size_t b) {
    return series.runs[a].result.TotalScore() < series.runs[b].result.TotalScore();
  });
  // Finished runs are sorted by score and the lower middle one is taken: four finished runs give
  // sorted position 1, five give position 2.
  return order[(order.size() - 1) / 2];
}

void WriteHeadline(html::Writer& out, const ResultRecord& record) {
  const std::optional<double> score = record.Score();
  html::Verdict verdict;
  // record.Score() decides the headline. The count of finished runs in its reason comes from
  // series.Scores().
  if (score) {
    verdict.tone = html::Tone::kNeutral;
    verdict.word = fmt::format("score {}", Score(*score));
    verdict.reasons.push_back(
        fmt::format("rounds per minute / 100, scaled from {} s; the median of {} finished run{}",
                    record.options.seconds, record.series.Scores().size(),
                    record.series.Scores().size() == 1 ? "" : "s"));
  } else {
    verdict.tone = html::Tone::kWarning;
    verdict.word = "no score";
    // Without a score, the reason is the stop signal when the record counts as interrupted,
    // otherwise that no run finished.
    verdict.reasons.push_back(
        record.Interrupted()
            ? fmt::format("the runs were cut short by {}", SignalName(record.series.stop_signal))
            : "no run finished");
  }
  html::WriteVerdict(out, verdict);
}

}  // namespace

std::string MachineName(const LoadedRecord& loaded) {
  // The host name when the record has one, else the CPU model. The title and the section headings
  // use the same name.
  return loaded.host.empty() ? loaded.record.facts.cpu_model : loaded.host;
}

void WriteResultSections(html::Writer& out, const ReportedResult& result) {
  const ResultRecord& record = result.loaded.record;
  const SeriesResult& series = record.series;
  html::OpenSection(out, fmt::format("{}: {}", result.label, MachineName(result.loaded)));
  WriteHeadline(out, record);
  // Per-core records always get the per-core chart. Other records get the run chart only with two
  // or more runs.
  if (record.options.per_core) {
    WritePerCore(out, record);
  } else if (series.runs.size() > 1) {
    WriteRuns(out, record);
  }
  html::CloseSection(out);
  // A record without runs gets neither the health section nor the rate section.
  if (!series.runs.empty()) {
    html::OpenSection(out, fmt::format("{}: health of each run", result.label));
    for (std::size_t index = 0; index < series.runs.size(); ++index) {
      html::WriteVerdict(out, HealthVerdictOf(series.runs[index], index + 1));
    }
    html::CloseSection(out);
    html::OpenSection(out, fmt::format("{}: rate and round times", result.label));
    // Up to kDetailedRuns runs are each drawn in full. Beyond that, only the run of the median
    // score is drawn, after a paragraph that names it.
    if (series.runs.size() <= kDetailedRuns) {
      for (std::size_t index = 0; index < series.runs.size(); ++index) {
        WriteRunDetail(out, series.runs[index], record.Figures().runs[index], index + 1);
      }
    } else {
      const std::size_t median = MedianRun(series);
      html::WriteParagraph(out, fmt::format("Run {} of {}, the run of the median score:",
                                            median + 1, series.runs.size()));
      WriteRunDetail(out, series.runs[median], record.Figures().runs[median], median + 1);
    }
    html::CloseSection(out);
  }
  html::OpenSection(out, fmt::format("{}: system and options", result.label));
  html::WriteFacts(out, "System facts", FactsOf(result));
  html::WriteFacts(out, "Options", OptionsOf(record));
  html::CloseSection(out);
}

void WriteComparisonSection(html::Writer& out, std::span<const ComparedResult> results) {
  html::OpenSection(out, "Comparison, each against the first");
  html::BarChart chart;
  chart.caption = "Score of each result";
  chart.unit = kScoreUnit;
  chart.decimals = kScoreDecimals;
  chart.spread_label = "lowest to highest of its runs";
  // Unlike the run and per-core charts, this one sets from_zero to false.
  chart.from_zero = false;
  for (const ComparedResult& result : results) {
    html::Bar bar;
    bar.label = result.label;
    bar.value = result.score;
    const std::vector<double> runs = RunScores(result);
    // A whisker needs at least two run scores.
    if (runs.size() > 1) {
      bar.low = *std::min_element(runs.begin(), runs.end());
      bar.high = *std::max_element(runs.begin(), runs.end());
    }
    // The mark comes from the health text, which must equal "disturbed" exactly.
    bar.marked = result.health == "disturbed";
    bar.mark_word = "disturbed";
    chart.bars.push_back(std::move(bar));
  }
  html::WriteBarChart(out, chart);
  // Each result after the first gets one verdict against the first. A single result gets the bar
  // chart alone.
  for (std::size_t index = 1; index < results.size(); ++index) {
    const ResultComparison comparison = CompareResults(results.front(), results[index]);
    const Verdict& rule = comparison.verdict;
    html::Verdict verdict;
    // Faster is shown as good, slower as a warning, and every other judgement as neutral.
    verdict.tone = rule.judgement == Judgement::kFaster   ? html::Tone::kGood
                   : rule.judgement == Judgement::kSlower ? html::Tone::kWarning
                                                          : html::Tone::kNeutral;
    verdict.word = fmt::format("{} against {}: {}", results[index].label, results.front().label,
                               VerdictWord(rule.judgement));
    verdict.reasons.push_back(fmt::format("score {} against {}: a difference of {}",
                                          Score(results[index].score), Score(results[0].score),
                                          Percent(rule.difference)));
    if (!rule.why.empty()) verdict.reasons.push_back(rule.why);
    for (const std::string& warning : rule.warnings) verdict.reasons.push_back(warning);
    // The test line names the decision made. When a rank test ran, it gives the test with its
    // p-value. For an inconclusive or not comparable verdict, it says that no test was made. In
    // the remaining case, it gives the threshold on the difference used with fewer than
    // kRankMinRuns runs a side.
    if (comparison.rank_test) {
      verdict.reasons.push_back(fmt::format(
          "test: two-sided Mann–Whitney U over {} and {} runs, p = {} (a verdict needs p below {})",
          comparison.first_runs, comparison.runs, html::FormatNumber(comparison.p_value, 4),
          html::FormatNumber(kRankSignificance, 2)));
    } else if (rule.judgement == Judgement::kInconclusive ||
               rule.judgement == Judgement::kNotComparable) {
      verdict.reasons.push_back("test: none made, for the reason above");
    } else {
      verdict.reasons.push_back(
          fmt::format("test: the difference against {} ({}), with fewer than {} runs a side",
                      Percent(rule.resolvable), rule.resolvable_by, kRankMinRuns));
    }
    // Every verdict also states the smallest p-value that these run counts allow.
    verdict.reasons.push_back(SmallestPValueText(comparison.first_runs, comparison.runs));
    html::WriteVerdict(out, verdict);
  }
  html::CloseSection(out);
}

void WriteHistorySection(html::Writer& out, std::span<const HistoryEntry> history) {
  html::OpenSection(out, "History");
  // One picture per machine and thread count: only their scores compare.
  std::map<std::pair<std::string, int32_t>, std::vector<html::HistoryPoint>> machines;
  std::size_t undrawable = 0;
  for (const HistoryEntry& entry : history) {
    // Entries without a picture are skipped without a trace. Those with a picture but no time or
    // score, and per-core ones, are counted and reported below.
    if (!entry.picture) continue;
    const HistoryPicture& run = *entry.picture;
    if (!run.saved_at || !run.score || run.per_core) {
      ++undrawable;
      continue;
    }
    html::HistoryPoint point;
    point.time_s = *run.saved_at;
    point.score = *run.score;
    point.kind = run.window ? html::RunKind::kWindow : html::RunKind::kCommand;
    point.disturbed = !run.clean;
    // Only a positive entry number gets an "@N" note.
    if (entry.number > 0) point.note = fmt::format("@{}", entry.number);
    // Points are keyed by host name, or by CPU model when there is none, together with the thread
    // count. std::map orders the charts by name, then by thread count.
    machines[{run.host.empty() ? run.cpu_model : run.host, run.threads}].push_back(point);
  }
  // This paragraph appears whenever no point was drawn, including when every entry was undrawable.
  // The count then follows below it.
  if (machines.empty()) html::WriteParagraph(out, "No saved run to draw.");
  for (auto& [machine, points] : machines) {
    html::HistoryChart chart;
    chart.caption = fmt::format("Score over time, {}, {} thread{}", machine.first, machine.second,
                                machine.second == 1 ? "" : "s");
    chart.unit = kScoreUnit;
    chart.decimals = kScoreDecimals;
    chart.points = std::move(points);
    html::WriteHistoryChart(out, chart);
  }
  if (undrawable > 0) {
    html::WriteParagraph(out, fmt::format("{} saved run{} without a time or a score, or per core, "
                                          "not drawn.",
                                          undrawable, undrawable == 1 ? "" : "s"));
  }
  html::CloseSection(out);
}

std::string SmallestPValueText(std::size_t n, std::size_t m) {
  // For p = 0.0032, log10 is about -2.49 and its floor is -3, so 1 - (-3) = 4 decimals give
  // "0.0032". For p = 0.5 the result is 2 decimals. The clamp keeps the count between 1 and 12.
  const double p = SmallestPValue(n, m);
  // Two significant digits, written the same in every locale.
  const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(p))), 1, 12);
  // Trailing zeros, and then a bare point, are removed from the digits: "0.50" becomes "0.5" and
  // "1.0" becomes "1".
  std::string digits = html::FormatNumber(p, decimals);
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
  return fmt::format("with {} and {} runs no difference can reach p below {}", n, m, digits);
}
