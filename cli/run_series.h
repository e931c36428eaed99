// Several runs in a row with the same options (--runs K), each with its own
// health verdict, and what their scores say together.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/health.h"
#include "cli/runner.h"

constexpr int32_t kMinRuns = 1;
constexpr int32_t kMaxRuns = 100;
// Runs whose lowest and highest scores differ by more than this share of
// their median disagree.
constexpr double kRunsDisagreeShare = 0.03;

struct RunRecord {
  RunResult result;
  HealthFigures health;
  HealthVerdict verdict;
};

struct SeriesResult {
  int32_t runs_requested = 1;
  std::vector<RunRecord> runs;  // in order; the last one may be interrupted
  int stop_signal = 0;          // the signal that cut the series short, or 0

  bool Interrupted() const { return stop_signal != 0; }
  // The scores of the runs that finished.
  std::vector<double> Scores() const;
};

struct ScoreSpread {
  double median = 0.0;
  double min = 0.0;
  double max = 0.0;
  double range_share = 0.0;  // (max - min) / median
  // Sample standard deviation over the mean; absent for a single score.
  std::optional<double> variation;
  bool disagree = false;  // range_share above kRunsDisagreeShare
};

// Nothing for no scores.
std::optional<ScoreSpread> SpreadOf(const std::vector<double>& scores);

// Runs `runs` benchmarks with `config`, measuring each one's health from
// `root`. Stops after the run during which `config.stop` was set. Starting
// the round threads can fail with std::system_error.
SeriesResult RunSeries(const RunConfig& config, int32_t runs, const std::filesystem::path& root);

// A series made of one finished run whose health was not measured; for
// callers and tests that hold only a RunResult.
SeriesResult SingleRun(const RunResult& result);
