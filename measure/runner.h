// Runs the CPU round of the window's test on one or more threads, without a
// window: each thread is an independent round loop with the window's time
// rule, round cap and score, its own generator state and its own working data.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/round.h"
#include "measure/speed_probe.h"

class ByteSet;

// Test seam: runs after each stage of every round with that stage's result,
// which it may change. `round` counts from 1 within its thread. Called on the
// round's own thread.
using RoundHook =
    std::function<void(int32_t thread, int32_t round, RoundStage stage, ByteSet& bytes)>;

struct RunConfig {
  int32_t threads = 1;
  int32_t seconds = 60;
  // Thread k seeds its generator with *seed + k (mod 2^32); without a seed,
  // with its own uptime reading at its start plus k.
  std::optional<uint32_t> seed;
  // Compare every round's decrypted bytes with the round's byte image.
  bool verify = false;
  // The millisecond clock of the time rule (GetUptimeMs); a test seam. It is
  // read from every round thread at once.
  int32_t (*uptime_ms)() = nullptr;
  RoundHook round_hook;
  // Called on the calling thread about every `progress_interval_ms` while the
  // rounds run, with the rounds finished so far on all threads and the
  // milliseconds since the rounds started.
  std::function<void(int64_t rounds, double elapsed_ms)> progress;
  int32_t progress_interval_ms = 250;
  // Called on the calling thread at the same pace as `progress`, with the
  // CPU each round thread last ran a round on (-1 before its first round).
  std::function<void(std::span<const int32_t> cpus)> sample;
  // When it holds a nonzero value (a signal number), every thread stops at
  // the end of its current round; it is read once per round.
  const std::atomic<int>* stop = nullptr;
  // The CPUs to pin the round threads to: thread k is bound to
  // CpuForThread(cpus, k) (measure/cpu_affinity.h) before its first round,
  // outside the timed loop. Empty: the threads run where the scheduler puts
  // them.
  std::vector<int32_t> cpus;
};

struct ThreadResult {
  uint32_t seed = 0;
  int32_t round_counter = 0;  // as in the window's test: rounds + 1 when the cap ended the loop
  int32_t rounds = 0;         // rounds run
  double elapsed_ms = 0.0;    // the fresh final reading
  double score = 0.0;         // MinuteScore of this thread; 0 when interrupted
  // Wall time spent in each stage, summed over the thread's rounds.
  std::array<double, kRoundStageCount> stage_ms{};
  // With verification: rounds whose decrypted bytes differ from the image,
  // and rounds in which a step yielded an empty ByteSet.
  int32_t mismatched_rounds = 0;
  int32_t empty_rounds = 0;
  // The wall time of every round in milliseconds, in order.
  std::vector<double> round_ms;
  // The CPU time this thread got from its first round's start to its last
  // round's end (CLOCK_THREAD_CPUTIME_ID), and the wall time of that span;
  // cpu_ms is negative when the thread's CPU clock could not be read.
  double cpu_ms = -1.0;
  double wall_ms = 0.0;
  // The CPU the thread was pinned to, or -1; with the reason when pinning
  // was asked for and failed (the thread then ran unpinned).
  int32_t pinned_cpu = -1;
  std::string pin_error;
  // The loop ended because `stop` was set, not by the time rule or the cap.
  bool interrupted = false;
  // The machine's effective speed: a probe (ProbeSpeed) after every round,
  // outside the round's own time, at milliseconds since the thread's first
  // round started.
  std::vector<SpeedReading> speed_readings;
};

struct RunResult {
  std::vector<ThreadResult> threads;

  // A thread was stopped before the time rule ended its loop.
  bool Interrupted() const;
  int64_t TotalRounds() const;
  // The sum of the threads' scores, added in thread order.
  double TotalScore() const;
  // Rounds that failed verification on all threads.
  int64_t FailedRounds() const;
  // Mean wall time of each stage per round, over every round of every thread.
  std::array<double, kRoundStageCount> MeanStageMs() const;
};

// Runs the rounds and returns when every thread has finished. Starting a
// thread can fail with std::system_error.
RunResult RunBenchmark(const RunConfig& config);
