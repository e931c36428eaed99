// The machine's effective speed, measured from inside the run: a short fixed
// chain of dependent integer additions, timed on the round thread between
// rounds. A virtual machine's host can take speed away without the guest
// seeing steal time, throttling or a lower clock; the chain slows down with
// the rounds, so its rate tells a slow machine from a slow run. It sees the
// speed of the core while the thread runs: time that other programs take
// from the thread shows in the thread's CPU share and in dips of the rounds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Additions in one probe. Each depends on the one before, so the chain runs
// at one addition per cycle whatever the core's width: 18 µs on a 3.7 GHz
// core, 0.03 % of a round (benchmarks/speed_probe_benchmark.cpp), so the
// probe can run after every round.
constexpr int64_t kProbeAdditions = 65536;

// Runs the chain once and returns its rate in additions per nanosecond
// (3.49 is 3.49 billion additions a second). Timed with the steady clock;
// the compiler can neither fold the chain nor vectorise it.
double ProbeSpeed();

// One probe of a run: when it ran (milliseconds since the run's start on the
// thread's clock) and its rate.
struct SpeedReading {
  double at_ms = 0.0;
  double additions_per_ns = 0.0;
};

// A drop of the effective speed below this share of the run's top speed, for
// kMinSpeedDropMs or longer, is a health reason. 10 %: twice the drift limit
// of the rounds, and about half the slowdown a busy host gave its guest
// (3.49 to 2.86 billion additions a second, 18 %).
constexpr double kMaxSpeedDrop = 0.10;
// Half a second: a shorter drop of 10 % costs the run about one 49 ms round.
constexpr double kMinSpeedDropMs = 500.0;
// And it must have cost 1 % of the run's time or more, as a dip of the
// rounds must (kMinDipCostShare), so a blip in a long run does not count.
constexpr double kMinSpeedDropCostShare = 0.01;
// The run's top speed is this percentile of the slice speeds, not their
// maximum, so that one lucky slice does not set it.
constexpr double kTopSpeedPercentile = 90.0;

// The effective speed over a run: the fastest probe of each slice (a probe
// that the scheduler interrupted reads low, never high), and over the whole
// run the median of every probe and the lowest slice.
struct SpeedSummary {
  // The fastest probe of each of `slices` equal slices of the run; absent
  // for a slice that holds no probe.
  std::vector<std::optional<double>> slice_speeds;
  double median = 0.0;  // of every probe, additions per ns
  double lowest = 0.0;  // the lowest slice
  double top = 0.0;     // kTopSpeedPercentile of the slices
  double slice_ms = 0.0;
};

// The summary of the probes of one run of `run_ms` milliseconds cut into
// `slices` slices. Nothing when there is no probe or no slice.
std::optional<SpeedSummary> SummariseSpeed(std::span<const SpeedReading> readings, double run_ms,
                                           int32_t slices);

// A stretch of slices that ran below (1 - kMaxSpeedDrop) of the top speed.
struct SpeedDrop {
  double from_ms = 0.0;
  double duration_ms = 0.0;
  double share = 1.0;  // the stretch's median speed against the top speed
};

// The drops of kMinSpeedDropMs or longer, in order. Slices without a probe
// neither start nor end a drop.
std::vector<SpeedDrop> FindSpeedDrops(const SpeedSummary& summary);

// One health reason per drop in plain words: "the CPU ran at 82 % of its top
// speed for 9.0 s from 3.0 s".
std::vector<std::string> SpeedReasons(const SpeedSummary& summary);
