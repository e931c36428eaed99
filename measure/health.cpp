/*
 * Turns counters read before and after a run, clock samples and the run's thread results into
 * health figures, and then into a verdict. TakeHealthSnapshot brackets the run, and ClockSampler
 * collects MHz readings during it. MeasureHealth combines these into HealthFigures and leaves each
 * figure absent when its source could not be read. JudgeHealth runs the judges in a fixed order
 * against one shared verdict: a reason clears `clean`, while an unmeasurable figure is only listed
 * as unchecked.
 */
#include "measure/health.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "measure/round_times.h"
#include "measure/runner.h"
#include "measure/statistics.h"

namespace {

// 71 %, but 96.4 % near the limit and 1.2 % for small shares, where a whole
// number would hide what matters.
std::string Percent(double share) {
  // Only shares from 10 % up to, but not including, 90 % get whole numbers: 0.71 gives "71 %",
  // 0.964 gives "96.4 %" and 0.012 gives "1.2 %".
  return share < 0.9 && share >= 0.1 ? fmt::format("{:.0f} %", share * 100.0)
                                     : fmt::format("{:.1f} %", share * 100.0);
}

// Adding any reason marks the verdict disturbed; there is no way to add one and keep it clean.
void Disturbed(HealthVerdict& verdict, std::string reason) {
  verdict.clean = false;
  verdict.reasons.push_back(std::move(reason));
}

// The round threads' share of the CPU, and other programs' use of it.
void JudgeCpuTime(const HealthFigures& figures, HealthVerdict& verdict) {
  // The thread that got the least CPU speaks for the run.
  std::optional<std::size_t> lowest;
  // No threads at all, or any thread without a share, lists the threads' CPU time as unchecked,
  // even when another thread's share is still judged.
  bool share_unknown = figures.thread_cpu_share.empty();
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    const auto& share = figures.thread_cpu_share[index];
    if (!share) {
      share_unknown = true;
    } else if (!lowest || *share < *figures.thread_cpu_share[*lowest]) {
      // Only a strictly smaller share replaces the current lowest, so the first thread wins ties.
      lowest = index;
    }
  }
  // An unmeasured count never disturbs; only a measured one above kMaxOtherBusyCpus does.
  const bool others_busy = figures.other_busy_cpus && *figures.other_busy_cpus > kMaxOtherBusyCpus;
  std::string others_text;
  if (figures.other_busy_cpus) {
    others_text = fmt::format("other programs used {:.1f} CPUs", *figures.other_busy_cpus);
  }
  // A starved thread takes precedence and carries the other programs' figure with it, so at most
  // one CPU-time reason is given. For example, shares {0.99, 0.71} with 1.4 other CPUs give "round
  // thread 1 ran 71 % of the time: other programs used 1.4 CPUs".
  if (lowest && *figures.thread_cpu_share[*lowest] < kMinThreadCpuShare) {
    std::string reason = figures.thread_cpu_share.size() == 1
                             ? std::string("the round thread")
                             : "round thread " + std::to_string(*lowest);
    reason += " ran " + Percent(*figures.thread_cpu_share[*lowest]) + " of the time";
    if (!others_text.empty()) reason += ": " + others_text;
    Disturbed(verdict, reason);
  } else if (others_busy) {
    Disturbed(verdict, others_text + " on average");
  }
  if (share_unknown) verdict.unchecked.push_back("the round threads' CPU time");
  if (!figures.machine_missing.empty()) {
    verdict.unchecked.push_back("other programs' CPU use (" + figures.machine_missing + ")");
  }
}

// Time the hypervisor gave to other guests.
void JudgeSteal(const HealthFigures& figures, HealthVerdict& verdict) {
  if (figures.steal_share) {
    if (*figures.steal_share > kMaxStealShare) {
      Disturbed(verdict, "the hypervisor gave " + Percent(*figures.steal_share) +
                             " of the CPU time to other guests (steal)");
    }
  } else {
    // With machine_missing empty the counters were read, so an absent steal share is put down to
    // /proc/stat not giving it.
    verdict.unchecked.push_back(figures.machine_missing.empty()
                                    ? "steal time (not in /proc/stat)"
                                    : "steal time (" + figures.machine_missing + ")");
  }
}

// Thermal throttling during the run.
void JudgeThrottling(const HealthFigures& figures, HealthVerdict& verdict) {
  if (figures.throttle_events) {
    // The count is a clamped difference of counters, so a single event is enough to disturb.
    if (*figures.throttle_events > 0) {
      Disturbed(verdict,
                fmt::format("the CPUs were throttled for heat {} time{}", *figures.throttle_events,
                            *figures.throttle_events == 1 ? "" : "s"));
    }
  } else {
    verdict.unchecked.push_back("thermal throttling (no thermal_throttle counters in /sys)");
  }
}

// How far the clock moved.
void JudgeClock(const HealthFigures& figures, HealthVerdict& verdict) {
  if (figures.clock) {
    // For example, samples from 3000 to 3400 MHz give 3000 < 0.95 × 3400 = 3230, so the run is
    // disturbed.
    if (figures.clock->min_mhz < kMinClockRatio * figures.clock->max_mhz) {
      Disturbed(verdict,
                fmt::format("the clock of the round's CPUs ranged from {:.0f} to {:.0f} MHz",
                            figures.clock->min_mhz, figures.clock->max_mhz));
    }
  } else {
    verdict.unchecked.push_back("the CPU clock (no cpufreq in /sys)");
  }
}

// The round times: dips anywhere, and the drift of the steady part, the
// warm-up left out and said beside the verdict.
void JudgeRoundTimes(const HealthFigures& figures, HealthVerdict& verdict) {
  const Steadiness& steadiness = figures.steadiness;
  // The steadiness judgement is copied through unchanged, and only its reasons affect `clean`.
  for (const std::string& reason : steadiness.reasons) Disturbed(verdict, reason);
  verdict.unchecked.insert(verdict.unchecked.end(), steadiness.unchecked.begin(),
                           steadiness.unchecked.end());
  verdict.notes.insert(verdict.notes.end(), steadiness.notes.begin(), steadiness.notes.end());
}

// The machine's effective speed: a drop that the probe saw. A result
// without probe readings has nothing to say about it.
void JudgeSpeed(const HealthFigures& figures, HealthVerdict& verdict) {
  // Without a speed summary nothing is added, not even an unchecked entry.
  if (!figures.speed) return;
  for (std::string& reason : SpeedReasons(*figures.speed)) Disturbed(verdict, std::move(reason));
}

}  // namespace

HealthSnapshot TakeHealthSnapshot(const std::filesystem::path& root) {
  HealthSnapshot snapshot;
  snapshot.machine = ReadMachineTicks(root);
  snapshot.process_ticks = ReadProcessTicks(root);
  snapshot.throttle_count = ReadThrottleCount(root);
  return snapshot;
}

void ClockSampler::Sample(std::span<const int32_t> cpus) {
  for (std::size_t index = 0; index < cpus.size(); ++index) {
    const int32_t cpu = cpus[index];
    // Repeats are found by scanning the earlier entries, so a CPU shared by two threads is read
    // once per call and not counted twice in the range.
    if (cpu < 0 || std::find(cpus.begin(), cpus.begin() + index, cpu) != cpus.begin() + index) {
      continue;
    }
    const auto khz = ReadCpuClockKhz(root_, cpu);
    // Failed or zero readings are dropped, and kHz become MHz: 2400000 gives 2400.
    if (khz && *khz > 0) mhz_.push_back(static_cast<double>(*khz) / 1000.0);
  }
}

HealthFigures MeasureHealth(const HealthSnapshot& before, const HealthSnapshot& after,
                            const std::vector<double>& clock_mhz, const RunResult& result) {
  HealthFigures figures;
  RoundTimes times;
  for (const ThreadResult& thread : result.threads) {
    std::optional<double> share;
    // A negative CPU time marks an unreadable thread clock, and zero wall time would divide by
    // zero; either leaves the share absent.
    if (thread.cpu_ms >= 0.0 && thread.wall_ms > 0.0) share = thread.cpu_ms / thread.wall_ms;
    figures.thread_cpu_share.push_back(share);
    times.push_back(thread.round_ms);
  }

  // Both snapshots need both counters; the first missing piece names the reason, and a
  // ShareBetween that yields nothing is reported as /proc/stat not moving.
  if (!before.machine || !after.machine) {
    figures.machine_missing = "no /proc/stat";
  } else if (!before.process_ticks || !after.process_ticks) {
    figures.machine_missing = "no /proc/self/stat";
  } else if (const auto share = ShareBetween(*before.machine, *after.machine, *before.process_ticks,
                                             *after.process_ticks)) {
    figures.other_busy_cpus = share->other_cpus;
    figures.steal_share = share->steal_share;
  } else {
    figures.machine_missing = "/proc/stat did not move";
  }

  if (before.throttle_count && after.throttle_count) {
    // Clamped so that a counter that went backwards gives no negative count.
    figures.throttle_events = std::max<int64_t>(*after.throttle_count - *before.throttle_count, 0);
  }
  if (!clock_mhz.empty()) {
    figures.clock = ClockRange{*std::min_element(clock_mhz.begin(), clock_mhz.end()),
                               *Percentile(clock_mhz, 50.0),
                               *std::max_element(clock_mhz.begin(), clock_mhz.end()),
                               static_cast<int32_t>(clock_mhz.size())};
  }
  // Kept for reports only; no judge reads it.
  figures.drift = Drift(times);
  figures.steadiness = JudgeSteadiness(times);
  figures.speed = SpeedOf(result);
  return figures;
}

std::optional<SpeedSummary> SpeedOf(const RunResult& result) {
  std::vector<SpeedReading> readings;
  double run_ms = 0.0;
  for (const ThreadResult& thread : result.threads) {
    readings.insert(readings.end(), thread.speed_readings.begin(), thread.speed_readings.end());
    // The longest thread's wall time sets the span that the readings are sliced over.
    run_ms = std::max(run_ms, thread.wall_ms);
  }
  return SummariseSpeed(readings, run_ms, kSparklineSlices);
}

HealthVerdict JudgeHealth(const HealthFigures& figures) {
  HealthVerdict verdict;
  // This call order is the order in which reasons and unchecked entries appear in VerdictLine.
  JudgeCpuTime(figures, verdict);
  JudgeSteal(figures, verdict);
  JudgeThrottling(figures, verdict);
  JudgeClock(figures, verdict);
  JudgeRoundTimes(figures, verdict);
  JudgeSpeed(figures, verdict);
  return verdict;
}

std::string VerdictLine(const HealthVerdict& verdict) {
  // Reasons are joined by semicolons, and unchecked checks by commas.
  std::string line = verdict.clean ? "health: clean" : "health: disturbed: ";
  for (std::size_t index = 0; index < verdict.reasons.size(); ++index) {
    line += (index == 0 ? "" : "; ") + verdict.reasons[index];
  }
  if (!verdict.unchecked.empty()) {
    line += "; not checked: ";
    for (std::size_t index = 0; index < verdict.unchecked.size(); ++index) {
      line += (index == 0 ? "" : ", ") + verdict.unchecked[index];
    }
  }
  return line;
}
