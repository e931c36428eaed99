// Run health: how far a run's score can be trusted, from the operating
// system's own accounting taken before, during and after the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "measure/speed_probe.h"
#include "measure/steadiness.h"
#include "measure/system_files.h"

struct RunResult;

// The limits of a clean run. A round thread that gets less than 97 % of the
// wall time lost at least 3 % of its rounds; other programs keeping half a
// CPU busy share the caches, the memory and the clock's boost with the
// rounds; steal above 1 % is a virtual machine whose host is busy; one
// thermal throttle event means the clock was cut; a clock that moved by
// more than 5 % changed the score by as much. The round times are judged by
// measure/steadiness.h (warm-up, dips, the steady part's drift) and the
// effective speed by measure/speed_probe.h. The whole run's drift is
// reported but not judged: a slow first round is warm-up, not drift.
constexpr double kMinThreadCpuShare = 0.97;
constexpr double kMaxOtherBusyCpus = 0.5;
constexpr double kMaxStealShare = 0.01;
constexpr double kMinClockRatio = 0.95;  // lowest sampled clock against the highest

// Counters read right before and right after a run.
struct HealthSnapshot {
  std::optional<MachineTicks> machine;
  std::optional<uint64_t> process_ticks;
  std::optional<int64_t> throttle_count;
};

HealthSnapshot TakeHealthSnapshot(const std::filesystem::path& root);

// Samples the clock of the CPUs that run the round threads, from cpufreq's
// scaling_cur_freq. Called a few times a second from a thread of its own;
// each call reads one small file per CPU.
class ClockSampler {
 public:
  explicit ClockSampler(std::filesystem::path root) : root_(std::move(root)) {}

  // `cpus` holds the CPU of each round thread; negative ones and repeats are
  // skipped.
  void Sample(std::span<const int32_t> cpus);

  const std::vector<double>& Mhz() const { return mhz_; }

 private:
  std::filesystem::path root_;
  std::vector<double> mhz_;
};

struct ClockRange {
  double min_mhz = 0.0;
  double median_mhz = 0.0;
  double max_mhz = 0.0;
  int32_t samples = 0;
};

// Every figure is absent when it could not be measured.
struct HealthFigures {
  // CPU time against wall time, per round thread.
  std::vector<std::optional<double>> thread_cpu_share;
  std::optional<double> other_busy_cpus;
  std::optional<double> steal_share;
  std::optional<int64_t> throttle_events;
  std::optional<ClockRange> clock;
  std::optional<double> drift;  // of the whole run, warm-up included; not judged
  // Why the machine figures are absent, for the verdict: "no /proc/stat" ...
  std::string machine_missing;
  // What the round times and the probe between rounds say: the warm-up,
  // dips and steady drift of each thread, and the effective speed (absent
  // without probe readings, as in a result made by hand).
  Steadiness steadiness;
  std::optional<SpeedSummary> speed;
};

HealthFigures MeasureHealth(const HealthSnapshot& before, const HealthSnapshot& after,
                            const std::vector<double>& clock_mhz, const RunResult& result);

struct HealthVerdict {
  bool clean = true;
  // Each reason in plain words with its figure, e.g. "the round thread ran
  // 71 % of the time: other programs used 1.4 CPUs".
  std::vector<std::string> reasons;
  // The checks that could not be made, with why, e.g. "thermal throttling
  // (no thermal_throttle counters in /sys)".
  std::vector<std::string> unchecked;
  // What the judgement left out and says beside it: the warm-up.
  std::vector<std::string> notes;
};

// The effective speed of a run's threads over `kSparklineSlices` slices of
// its longest thread; nothing without probe readings.
std::optional<SpeedSummary> SpeedOf(const RunResult& result);

HealthVerdict JudgeHealth(const HealthFigures& figures);

// "health: clean" or "health: disturbed: <reason>; <reason>", followed by
// "; not checked: <check>, <check>" when some checks could not be made.
std::string VerdictLine(const HealthVerdict& verdict);
