#include "cli/run_series.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "cli/round_times.h"

std::vector<double> SeriesResult::Scores() const {
  std::vector<double> scores;
  for (const RunRecord& run : runs) {
    if (!run.result.Interrupted()) scores.push_back(run.result.TotalScore());
  }
  return scores;
}

std::optional<ScoreSpread> SpreadOf(const std::vector<double>& scores) {
  if (scores.empty()) return std::nullopt;
  ScoreSpread spread;
  spread.median = *Percentile(scores, 50.0);
  spread.min = *std::min_element(scores.begin(), scores.end());
  spread.max = *std::max_element(scores.begin(), scores.end());
  spread.range_share = spread.median > 0.0 ? (spread.max - spread.min) / spread.median : 0.0;
  if (scores.size() >= 2) {
    const double count = static_cast<double>(scores.size());
    const double mean = std::accumulate(scores.begin(), scores.end(), 0.0) / count;
    double squares = 0.0;
    for (const double score : scores) squares += (score - mean) * (score - mean);
    if (mean > 0.0) spread.variation = std::sqrt(squares / (count - 1.0)) / mean;
  }
  spread.disagree = spread.range_share > kRunsDisagreeShare;
  return spread;
}

SeriesResult RunSeries(const RunConfig& config, int32_t runs, const std::filesystem::path& root) {
  SeriesResult series;
  series.runs_requested = runs;
  series.runs.reserve(static_cast<std::size_t>(std::max(runs, 1)));
  auto stop_signal = [&] {
    return config.stop != nullptr ? config.stop->load(std::memory_order_relaxed) : 0;
  };
  // The first run always starts, so that a report has a run to give; a stop
  // requested by then ends it after its first round.
  for (int32_t run = 0; run < runs && (run == 0 || stop_signal() == 0); ++run) {
    // The sampler runs on the calling thread, between its waits for the
    // round threads, at the pace of the progress line.
    ClockSampler sampler(root);
    RunConfig run_config = config;
    run_config.sample = [&sampler, &config](std::span<const int32_t> cpus) {
      sampler.Sample(cpus);
      if (config.sample) config.sample(cpus);
    };
    RunRecord record;
    const HealthSnapshot before = TakeHealthSnapshot(root);
    record.result = RunBenchmark(run_config);
    const HealthSnapshot after = TakeHealthSnapshot(root);
    record.health = MeasureHealth(before, after, sampler.Mhz(), record.result);
    record.verdict = JudgeHealth(record.health);
    series.runs.push_back(std::move(record));
    if (series.runs.back().result.Interrupted()) break;
  }
  series.stop_signal = stop_signal();
  // A signal that came after the last run's time rule cut nothing short.
  if (!series.runs.empty() && !series.runs.back().result.Interrupted() &&
      static_cast<int32_t>(series.runs.size()) == runs) {
    series.stop_signal = 0;
  }
  return series;
}

SeriesResult SingleRun(const RunResult& result) {
  SeriesResult series;
  RunRecord record;
  record.result = result;
  record.health = MeasureHealth({}, {}, {}, result);
  record.verdict = JudgeHealth(record.health);
  series.runs.push_back(std::move(record));
  return series;
}
