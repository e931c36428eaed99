/*
 * Computes each run's figures from its round times, then the series' figures. Spreads and medians
 * cover finished runs only, while round-time summaries and resolution cover all runs. FiguresOf
 * calls RunFiguresOf for each run in order, so figures.runs lines up with series.runs, interrupted
 * runs included.
 */
#include "results/run_figures.h"

#include <algorithm>

#include "measure/run_series.h"
#include "measure/runner.h"

namespace {

RunFigures RunFiguresOf(const RunRecord& run, int32_t seconds) {
  const RunResult& result = run.result;
  const RoundTimes times = RoundTimesOf(result);
  RunFigures figures;
  figures.round_ms = SummariseRoundTimes(times);
  figures.slice_rates = SliceRates(times, kSparklineSlices);
  figures.slice_rate_median = Percentile(figures.slice_rates, 50.0);
  figures.slice_rate_p5 = Percentile(figures.slice_rates, 5.0);
  figures.slice_rate_p95 = Percentile(figures.slice_rates, 95.0);
  figures.rate_from_times = RateFromTimes(times);
  figures.score_from_times = ScoreFromTimes(times);
  // A run's resolution comes from its own round total across all its threads.
  figures.resolution = Resolution(result.TotalRounds(), seconds);
  if (figures.resolution) figures.resolution_decimals = ResolutionDecimals(*figures.resolution);
  return figures;
}

// Each thread's median score over the finished runs, by the first run's
// threads.
std::vector<std::optional<double>> ThreadScores(const SeriesResult& series) {
  // The thread count comes from the first run, and each finished run is indexed by it.
  const std::size_t threads = series.runs.empty() ? 0 : series.runs.front().result.threads.size();
  std::vector<std::optional<double>> scores;
  for (std::size_t index = 0; index < threads; ++index) {
    std::vector<double> finished;
    for (const RunRecord& run : series.runs) {
      if (!run.result.Interrupted()) finished.push_back(run.result.threads[index].score);
    }
    scores.push_back(Percentile(finished, 50.0));
  }
  return scores;
}

// The median of the runs' median effective speeds, and the lowest slice of
// any run.
void AddSpeeds(const SeriesResult& series, ResultFigures& figures) {
  std::vector<double> medians;
  for (const RunRecord& run : series.runs) {
    // Runs without probe readings are skipped; if no run has them, both speeds stay none.
    if (!run.health.speed) continue;
    medians.push_back(run.health.speed->median);
    // value_or seeds the minimum with this run's own lowest on the first run that has a reading.
    figures.lowest_speed =
        std::min(figures.lowest_speed.value_or(run.health.speed->lowest), run.health.speed->lowest);
  }
  if (!medians.empty()) figures.effective_speed = PercentileOf(medians, 50.0);
}

}  // namespace

ResultFigures FiguresOf(const SeriesResult& series, int32_t seconds) {
  ResultFigures figures;
  for (const RunRecord& run : series.runs) {
    figures.runs.push_back(RunFiguresOf(run, seconds));
    // Interrupted runs keep their per-run figures but add nothing to scores_from_times, so its
    // median and spread cover finished runs only.
    if (!run.result.Interrupted()) {
      figures.scores_from_times.push_back(figures.runs.back().score_from_times);
    }
  }
  const RunResult all = series.AllThreads();
  figures.round_ms = SummariseRoundTimes(RoundTimesOf(all));
  figures.spread = SpreadOf(series.Scores());
  figures.thread_scores = ThreadScores(series);
  // Resolution uses the mean rounds per run, and the floor of 1 keeps an empty series from
  // dividing by zero; for example, 3 runs totalling 9000 rounds give 3000.
  const int64_t runs = std::max<int64_t>(static_cast<int64_t>(series.runs.size()), 1);
  figures.resolution = Resolution(all.TotalRounds() / runs, seconds);
  if (figures.resolution) figures.resolution_decimals = ResolutionDecimals(*figures.resolution);
  figures.score_from_times = Percentile(figures.scores_from_times, 50.0);
  figures.spread_from_times = SpreadOf(figures.scores_from_times);
  AddSpeeds(series, figures);
  return figures;
}
