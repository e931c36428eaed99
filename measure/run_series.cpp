#include "measure/run_series.h"

#include <csignal>

#include <algorithm>

std::vector<double> SeriesResult::Scores() const {
  std::vector<double> scores;
  for (const RunRecord& run : runs) {
    if (!run.result.Interrupted()) scores.push_back(run.result.TotalScore());
  }
  return scores;
}

RunResult SeriesResult::AllThreads() const {
  RunResult all;
  for (const RunRecord& run : runs) {
    all.threads.insert(all.threads.end(), run.result.threads.begin(), run.result.threads.end());
  }
  return all;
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

CoreRuns RunPerCore(RunConfig config, int32_t runs, const std::vector<int32_t>& cpus,
                    const std::filesystem::path& root) {
  CoreRuns core_runs;
  core_runs.all.runs_requested = runs;
  config.threads = 1;
  for (const int32_t cpu : cpus) {
    config.cpus = {cpu};
    SeriesResult series = RunSeries(config, runs, root);
    core_runs.cpus.push_back(cpu);
    const std::optional<ScoreSpread> spread = SpreadOf(series.Scores());
    for (RunRecord& run : series.runs) core_runs.all.runs.push_back(std::move(run));
    if (series.Interrupted()) {
      core_runs.all.stop_signal = series.stop_signal;
      break;
    }
    core_runs.scores.push_back(CoreScore{cpu, spread ? spread->median : 0.0});
  }
  return core_runs;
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

std::string SignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}
