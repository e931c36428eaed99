// The one reader of /proc and /sys: the kernel's accounting of CPU time (what
// the whole machine did, and what this process did), the CPUs' clocks,
// governors and thermal throttle counters, and the processor's name. Every
// path is taken under `root`, "/" but for tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The first line of <root>/proc/stat, in clock ticks summed over all CPUs.
struct MachineTicks {
  uint64_t busy = 0;              // user, nice, system, irq, softirq (guest time is part of user)
  uint64_t total = 0;             // busy, idle, iowait and steal
  std::optional<uint64_t> steal;  // absent on kernels that do not report it
  int32_t cpus = 0;               // the per-CPU lines ("cpu0", "cpu1", ...)
};

// Nothing when the file is missing or its first line is not the "cpu" line.
std::optional<MachineTicks> ReadMachineTicks(const std::filesystem::path& root);

// User and system clock ticks of this process, from <root>/proc/self/stat.
std::optional<uint64_t> ReadProcessTicks(const std::filesystem::path& root);

// What the machine did between two readings, beside this process.
struct MachineShare {
  // CPUs that programs other than this one kept busy, on average: the
  // machine's busy ticks minus this process's, over the ticks of one CPU.
  double other_cpus = 0.0;
  // The share of all CPU time that the hypervisor gave to other guests
  // (0 to 1); absent when the kernel does not report steal time.
  std::optional<double> steal_share;
};

// Nothing when no time passed between the readings or the counters went
// back (a different machine, or garbage).
std::optional<MachineShare> ShareBetween(const MachineTicks& before, const MachineTicks& after,
                                         uint64_t self_before, uint64_t self_after);

// Measures, over `moment`, how many CPUs other programs keep busy: nothing
// when /proc cannot be read (then it does not wait either).
std::optional<double> MeasureOtherBusyCpus(const std::filesystem::path& root,
                                           std::chrono::milliseconds moment);

// The sum of every CPU's thermal throttle counters (core and package) under
// <root>/sys/devices/system/cpu/cpu*/thermal_throttle/; nothing when no CPU
// has them.
std::optional<int64_t> ReadThrottleCount(const std::filesystem::path& root);

// The current clock of `cpu` in kHz, from cpufreq's scaling_cur_freq;
// nothing when it cannot be read.
std::optional<int64_t> ReadCpuClockKhz(const std::filesystem::path& root, int32_t cpu);

// Each CPU's frequency governor as (CPU name, governor), e.g. ("cpu0",
// "powersave"), in the order the folder lists them; CPUs without a readable
// scaling_governor are left out.
std::vector<std::pair<std::string, std::string>> ReadCpuGovernors(
    const std::filesystem::path& root);

// The processor's name from <root>/proc/cpuinfo and, on ARM boards, the
// device tree's model (CpuModelOf in measure/cpu_identity.h), or "unknown".
std::string CpuModel(const std::filesystem::path& root = "/");

// The machine's architecture as uname gives it: "x86_64", "aarch64",
// "s390x"...; empty when unknown.
std::string MachineArchitecture();

// Whether the machine is a virtual one: on x86 the "hypervisor" flag of
// <root>/proc/cpuinfo says so either way; elsewhere a hypervisor named in
// <root>/sys/hypervisor/type or the device tree's hypervisor node says yes,
// and their absence leaves it unknown (none).
std::optional<bool> UnderHypervisor(const std::filesystem::path& root,
                                    std::string_view architecture);
