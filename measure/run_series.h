// Several runs in a row with the same options (--runs K), each with its own
// health verdict, and what their scores say together.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "measure/cpu_affinity.h"
#include "measure/health.h"
#include "measure/runner.h"
#include "measure/statistics.h"

constexpr int32_t kMinRuns = 1;
constexpr int32_t kMaxRuns = 100;

struct RunRecord {
  RunResult result;
  HealthFigures health;
  HealthVerdict verdict;
};

struct SeriesResult {
  int32_t runs_requested = 1;
  std::vector<RunRecord> runs;  // in order; the last one may be interrupted
  int stop_signal = 0;          // the signal that cut the series short, or 0
  // Cut short without a signal: the window was closed while its run went on.
  bool window_closed = false;

  bool Interrupted() const { return stop_signal != 0 || window_closed; }
  // The scores of the runs that finished.
  std::vector<double> Scores() const;
  // Every thread of every run in one result, for the totals and the stage
  // times of a series.
  RunResult AllThreads() const;
};

// Runs `runs` benchmarks with `config`, measuring each one's health from
// `root`. Stops after the run during which `config.stop` was set. Starting
// the round threads can fail with std::system_error.
SeriesResult RunSeries(const RunConfig& config, int32_t runs, const std::filesystem::path& root);

// The runs of --per-core: a one-thread series pinned to each CPU in turn.
struct CoreRuns {
  std::vector<int32_t> cpus;      // the CPUs the runs went to, in order
  SeriesResult all;               // every run of every CPU, in order
  std::vector<CoreScore> scores;  // of each CPU whose series finished
};

// Runs a one-thread series of `runs` pinned to each of `cpus` in turn; stops
// after a series that a signal cut short. Starting the round threads can
// fail with std::system_error.
CoreRuns RunPerCore(RunConfig config, int32_t runs, const std::vector<int32_t>& cpus,
                    const std::filesystem::path& root);

// "SIGINT", "SIGTERM", or "signal N": the signal that cut a series short.
std::string SignalName(int signal);

// A series made of one finished run whose health was not measured; for
// callers and tests that hold only a RunResult.
SeriesResult SingleRun(const RunResult& result);
