// What the wall times of the rounds say about a run: the spread of a round's
// time, the rate over the run as a one-line picture, and the drift.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/statistics.h"

// The round times of each thread of a run, in milliseconds, in order.
using RoundTimes = std::vector<std::vector<double>>;

struct RunResult;

// The round times of every thread of `result`.
RoundTimes RoundTimesOf(const RunResult& result);

struct RoundTimeSummary {
  double median_ms = 0.0;
  double p5_ms = 0.0;   // 5th percentile
  double p95_ms = 0.0;  // 95th percentile
};

// Over the rounds of every thread together; nothing when no round ran.
std::optional<RoundTimeSummary> SummariseRoundTimes(const RoundTimes& times);

// The rate of the whole run, in rounds per second, over `slices` equal
// slices of the time during which every thread was running rounds (from the
// start to the end of the thread that finished first). A round that spans
// two slices counts in each by the part of it that falls there, so a steady
// run gives the same rate in every slice. Empty when no round ran.
std::vector<double> SliceRates(const RoundTimes& times, int32_t slices);

// The number of slices of the report's rate picture.
constexpr int32_t kSparklineSlices = 40;
// The step of the picture of the reports: one block
// character per 3 % of the median rate, so a 5 % dip stands two blocks lower.
constexpr double kSparklineStep = 0.03;

// The rate of the last fifth of the run against the rate of its first fifth,
// minus 1 (-0.08: the run ended 8 % slower). Nothing when a fifth of the run
// holds fewer than `kDriftMinRounds` rounds of a thread: too few to tell a
// drift from the spread of single rounds.
constexpr int32_t kDriftMinRounds = 3;
std::optional<double> Drift(const RoundTimes& times);
