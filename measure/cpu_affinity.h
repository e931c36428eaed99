// The CPUs a process may run on, pinning a thread to one of them, and what
// the one-thread scores of the CPUs say together.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AllowedCpus {
  std::vector<int32_t> cpus;  // in increasing order
  std::string error;          // empty when `cpus` is known
};

// The CPUs in the calling thread's affinity set (sched_getaffinity), which
// at start-up is the process's own: what taskset, a container or a batch
// scheduler left it.
AllowedCpus AllowedCpusOfThisThread();

// Binds the calling thread to `cpu` alone (pthread_setaffinity_np). Returns
// an empty text, or one line that says why it could not.
std::string PinThisThreadToCpu(int32_t cpu);

// The CPU for round thread `thread` (from 0) with `cpus` allowed: each thread
// its own while there are enough, then round again from the first. `cpus`
// must not be empty.
int32_t CpuForThread(std::span<const int32_t> cpus, int32_t thread);

// One CPU's score in a one-thread run pinned to it.
struct CoreScore {
  int32_t cpu = 0;
  double score = 0.0;
};

// A CPU is noted as slow when its score is more than this share below the
// median of all of them.
inline constexpr double kSlowCoreShare = 0.05;

struct CoreSummary {
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  double spread = 0.0;             // (highest - lowest) / median
  std::vector<int32_t> slow_cpus;  // in the order given
};

// At least one core.
CoreSummary SummarizeCores(std::span<const CoreScore> cores);
