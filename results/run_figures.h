// The figures derived from a result's round times and run scores, computed
// once (when the run ends, when its record is read) and read by every writer
// of the result: its JSON, the text report and the HTML report take each
// such figure from here and compute none themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "measure/round_times.h"
#include "measure/statistics.h"
#include "measure/steadiness.h"

struct SeriesResult;

// The figures of one run.
struct RunFigures {
  std::optional<RoundTimeSummary> round_ms;  // over its threads' rounds; none without a round
  // Rounds per second in kSparklineSlices equal slices of the run (empty
  // without a round), and their median, 5th and 95th percentile.
  std::vector<double> slice_rates;
  std::optional<double> slice_rate_median;
  std::optional<double> slice_rate_p5;
  std::optional<double> slice_rate_p95;
  // From the times of its whole rounds: rounds per second, and on the scale
  // of the score.
  double rate_from_times = 0.0;
  double score_from_times = 0.0;
  // What one round is worth in this run, and the decimals that show a
  // score down to that step (0 without a resolution).
  std::optional<ScoreResolution> resolution;
  int32_t resolution_decimals = 0;
};

// The figures of a result's runs.
struct ResultFigures {
  std::vector<RunFigures> runs;  // one for each run, in order
  // Over the rounds of every run.
  std::optional<RoundTimeSummary> round_ms;
  // Of the finished runs' scores: the score is its median.
  std::optional<ScoreSpread> spread;
  // Each thread's median score over the finished runs.
  std::vector<std::optional<double>> thread_scores;
  // What one round is worth in one run of the series (of its mean rounds),
  // and the decimals that show a score down to that step.
  std::optional<ScoreResolution> resolution;
  int32_t resolution_decimals = 0;
  // The finished runs' scores from their round times, their median and
  // spread.
  std::vector<double> scores_from_times;
  std::optional<double> score_from_times;
  std::optional<ScoreSpread> spread_from_times;
  // The median of the runs' median effective speeds and the lowest slice
  // of any run; none without probe readings.
  std::optional<double> effective_speed;
  std::optional<double> lowest_speed;
};

// The figures of runs of `seconds` each.
ResultFigures FiguresOf(const SeriesResult& series, int32_t seconds);
