/*
 * Reads the calling thread's allowed CPUs and pins a thread to one CPU using dynamically sized CPU
 * sets. It also maps round threads onto the allowed CPUs and summarises the CPUs' one-thread
 * scores. The sets come from CPU_ALLOC and are freed by the CpuSet unique_ptr, so each early
 * return releases them. Failures come back as text: an error field, or a one-line message.
 */
#include "measure/cpu_affinity.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "measure/statistics.h"

namespace {

// Sizes of the CPU set tried in turn: a machine may have more CPUs than the
// fixed cpu_set_t holds (1024).
constexpr int kFirstSetCpus = 1024;
constexpr int kLargestSetCpus = 1 << 20;

struct CpuSetDeleter {
  void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};
using CpuSet = std::unique_ptr<cpu_set_t, CpuSetDeleter>;

}  // namespace

AllowedCpus AllowedCpusOfThisThread() {
  AllowedCpus allowed;
  // sched_getaffinity fails with EINVAL when the buffer is smaller than the kernel's set, so only
  // that error retries with double the size. If even 1 << 20 fails, errno is still EINVAL for the
  // message below.
  for (int count = kFirstSetCpus; count <= kLargestSetCpus; count *= 2) {
    const CpuSet set(CPU_ALLOC(count));
    if (!set) {
      allowed.error = "cannot read the CPUs this process may use: out of memory";
      return allowed;
    }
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
  allowed.error = std::string("cannot read the CPUs this process may use: ") + std::strerror(errno);
  return allowed;
}

std::string PinThisThreadToCpu(int32_t cpu) {
  const std::string failure = "cannot pin a thread to CPU " + std::to_string(cpu) + ": ";
  if (cpu < 0 || cpu >= kLargestSetCpus) return failure + "no such CPU";
  const CpuSet set(CPU_ALLOC(cpu + 1));
  if (!set) return failure + "out of memory";
  const std::size_t size = CPU_ALLOC_SIZE(cpu + 1);
  CPU_ZERO_S(size, set.get());
  CPU_SET_S(cpu, size, set.get());
  // pthread_setaffinity_np returns its error number instead of setting errno, so that number goes
  // to strerror.
  const int error = pthread_setaffinity_np(pthread_self(), size, set.get());
  if (error != 0) return failure + std::strerror(error);
  return {};
}

// For example, thread 4 with cpus {2, 3, 5} gives 4 % 3 = 1, which is CPU 3.
int32_t CpuForThread(std::span<const int32_t> cpus, int32_t thread) {
  return cpus[static_cast<std::size_t>(thread) % cpus.size()];
}

CoreSummary SummarizeCores(std::span<const CoreScore> cores) {
  CoreSummary summary;
  std::vector<double> scores;
  for (const CoreScore& core : cores) scores.push_back(core.score);
  summary.median = Median(scores);
  const auto [low, high] = std::minmax_element(scores.begin(), scores.end());
  summary.lowest = *low;
  summary.highest = *high;
  // With median 100, lowest 90 and highest 104, the spread is 0.14. A median of 0 or less gives 0
  // rather than dividing by it. With median 100, a core is slow when it scores below 95.
  summary.spread = summary.median > 0.0 ? (*high - *low) / summary.median : 0.0;
  for (const CoreScore& core : cores) {
    if (core.score < summary.median * (1.0 - kSlowCoreShare)) summary.slow_cpus.push_back(core.cpu);
  }
  return summary;
}
