/*
 * Reads and sets CPU affinity with the dynamic CPU-set macros, hands threads to allowed CPUs in
 * turn, and summarises per-core scores. AllowedCpusOfThisThread enlarges its set until the kernel
 * accepts it. PinThisThreadToCpu builds a set holding one CPU. SummarizeCores finds the median,
 * the range and the cores more than kSlowCoreShare below the median. PerCoreTable prints these
 * with a note for each slow core.
 */
#include "cli/cpu_affinity.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/report.h"
#include "cli/statistics.h"
#include "cli/text_chart.h"

namespace {

// Sizes of the CPU set tried in turn: a machine may have more CPUs than the
// fixed cpu_set_t holds (1024).
constexpr int kFirstSetCpus = 1024;
// The set doubles from kFirstSetCpus up to this bound, 1024 to 1048576 CPUs, which is 11 sizes in
// all.
constexpr int kLargestSetCpus = 1 << 20;

struct CpuSetDeleter {
  void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};
using CpuSet = std::unique_ptr<cpu_set_t, CpuSetDeleter>;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

AllowedCpus AllowedCpusOfThisThread() {
  AllowedCpus allowed;
  // Each refused size frees its set through CpuSet's deleter before the next, larger one is tried.
  for (int count = kFirstSetCpus; count <= kLargestSetCpus; count *= 2) {
    const CpuSet set(CPU_ALLOC(count));
    if (!set) {
      allowed.error = "cannot read the CPUs this process may use: out of memory";
      return allowed;
    }
    // CPU_ALLOC_SIZE gives the bytes of a set of `count` CPUs. The _S macros and sched_getaffinity
    // need this size instead of sizeof(cpu_set_t).
    const std::size_t size = CPU_ALLOC_SIZE(count);
    CPU_ZERO_S(size, set.get());
    if (sched_getaffinity(0, size, set.get()) == 0) {
      for (int cpu = 0; cpu < count; ++cpu) {
        if (CPU_ISSET_S(cpu, size, set.get())) allowed.cpus.push_back(cpu);
      }
      return allowed;
    }
    if (errno != EINVAL) break;  // EINVAL: the kernel's set is larger
  }
  // Reached on any failure other than EINVAL, or when even the largest set is refused.
  allowed.error = std::string("cannot read the CPUs this process may use: ") + std::strerror(errno);
  return allowed;
}

std::string PinThisThreadToCpu(int32_t cpu) {
  const std::string failure = "cannot pin a thread to CPU " + std::to_string(cpu) + ": ";
  // The set must hold cpu + 1 CPUs, so negative CPUs and those at or past kLargestSetCpus are both
  // refused.
  if (cpu < 0 || cpu >= kLargestSetCpus) return failure + "no such CPU";
  const CpuSet set(CPU_ALLOC(cpu + 1));
  if (!set) return failure + "out of memory";
  const std::size_t size = CPU_ALLOC_SIZE(cpu + 1);
  CPU_ZERO_S(size, set.get());
  CPU_SET_S(cpu, size, set.get());
  // pthread_setaffinity_np returns its error number instead of setting errno, hence
  // strerror(error).
  const int error = pthread_setaffinity_np(pthread_self(), size, set.get());
  if (error != 0) return failure + std::strerror(error);
  // An empty text means the thread is now pinned.
  return {};
}

int32_t CpuForThread(std::span<const int32_t> cpus, int32_t thread) {
  // Threads wrap around the list: with CPUs {2, 5, 7}, thread 4 takes index 4 % 3 = 1, which is
  // CPU 5. `cpus` must not be empty.
  return cpus[static_cast<std::size_t>(thread) % cpus.size()];
}

CoreSummary SummarizeCores(std::span<const CoreScore> cores) {
  CoreSummary summary;
  std::vector<double> scores;
  for (const CoreScore& core : cores) scores.push_back(core.score);
  summary.median = Median(scores);
  // `cores` must not be empty, since the lowest and highest are dereferenced; PerCoreTable checks
  // for this first.
  const auto [low, high] = std::minmax_element(scores.begin(), scores.end());
  summary.lowest = *low;
  summary.highest = *high;
  // Example: scores of 80, 100 and 105 give a median of 100 and a spread of (105 - 80) / 100 =
  // 0.25.
  summary.spread = summary.median > 0.0 ? (*high - *low) / summary.median : 0.0;
  for (const CoreScore& core : cores) {
    // A core is slow when it falls below the median by more than kSlowCoreShare of it. With a
    // share of 0.1 and a median of 100, scores under 90 would be flagged.
    if (core.score < summary.median * (1.0 - kSlowCoreShare)) summary.slow_cpus.push_back(core.cpu);
  }
  return summary;
}

std::string PerCoreTable(std::span<const CoreScore> cores) {
  if (cores.empty()) return "no CPUs were measured\n";
  const CoreSummary summary = SummarizeCores(cores);
  std::vector<std::vector<std::string>> rows = {{"cpu", "score", "vs median"}};
  for (const CoreScore& core : cores) {
    const double difference =
        summary.median > 0.0 ? 100.0 * (core.score / summary.median - 1.0) : 0.0;
    rows.push_back(
        {std::to_string(core.cpu), ScoreText(core.score), Format("%+.1f %%", difference)});
  }
  std::string text = TextTable(rows, {true, true, true});
  text += "median " + ScoreText(summary.median) + ", spread " + ScoreText(summary.lowest) + " to " +
          ScoreText(summary.highest) + Format(" (%.1f %% of the median)\n", 100.0 * summary.spread);
  for (const int32_t cpu : summary.slow_cpus) {
    // find_if always finds a match, since slow_cpus was filled from these same cores.
    const auto core = std::find_if(cores.begin(), cores.end(),
                                   [cpu](const CoreScore& c) { return c.cpu == cpu; });
    text += Format(
        "note: CPU %d scores %.1f %% below the median: a slow core, an efficiency core "
        "of a hybrid CPU, or a core shared with other work\n",
        cpu, 100.0 * (1.0 - core->score / summary.median));
  }
  return text;
}
