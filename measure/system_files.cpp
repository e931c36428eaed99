/*
 * Reads the kernel's text files under a caller-given root and turns them into numbers and names:
 * CPU tick counters from proc/stat and proc/self/stat, per-CPU throttle counts, clocks and
 * governors from sys/devices/system/cpu, and processor and hypervisor hints from cpuinfo and the
 * device tree. Every path is relative, so joining it to root keeps it under root. A failure to
 * open or parse becomes an empty optional, string or list, never an exception.
 * MeasureOtherBusyCpus reads machine and process ticks before and after a sleep and hands both
 * pairs to ShareBetween, which turns the differences into CPUs kept busy by others and the steal
 * share.
 */
#include "measure/system_files.h"

#include <sys/utsname.h>

#include "measure/cpu_identity.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Relative on purpose: operator/ with an absolute right side would drop root.
const std::filesystem::path kCpuFolder = "sys/devices/system/cpu";

// cpu0, cpu1, ...
bool IsCpuName(const std::string& name) {
  // At least one digit must follow "cpu", so sibling entries such as cpufreq and cpuidle in the
  // same folder are skipped.
  return name.size() > 3 && name.compare(0, 3, "cpu") == 0 &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // A line of only whitespace trims to empty.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The first line of a small file, trimmed; empty when it cannot be read.
std::string FirstLine(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  return Trim(line);
}

// A number that is not negative, alone in a small file.
std::optional<int64_t> ReadNumber(const std::filesystem::path& path) {
  std::ifstream file(path);
  int64_t value = 0;
  // A missing file, a word that is not a number and a negative value all give nothing.
  if (!(file >> value) || value < 0) return std::nullopt;
  return value;
}

bool IsPerCpuLine(const std::string& line) {
  // Per-CPU lines are "cpu" followed by a digit; the aggregate first line is "cpu" followed by
  // spaces and does not match.
  return line.size() > 3 && line.compare(0, 3, "cpu") == 0 && line[3] >= '0' && line[3] <= '9';
}

}  // namespace

std::optional<MachineTicks> ReadMachineTicks(const std::filesystem::path& root) {
  std::ifstream file(root / "proc/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  std::istringstream fields(line);
  std::string name;
  if (!(fields >> name) || name != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal guest guest_nice: the
  // first four are in every kernel that has this file, steal since 2.6.11.
  std::vector<uint64_t> values;
  uint64_t value = 0;
  while (values.size() < 8 && fields >> value) values.push_back(value);
  if (values.size() < 4) return std::nullopt;
  const bool has_steal = values.size() == 8;
  // Pads missing fields with zero so the sums work for four to eight values. Example: user 100,
  // nice 0, system 50, idle 800, iowait 10, irq 5, softirq 5, steal 30 give busy 160 and total
  // 1000.
  values.resize(8, 0);
  MachineTicks ticks;
  ticks.busy = values[0] + values[1] + values[2] + values[5] + values[6];
  ticks.total = ticks.busy + values[3] + values[4] + values[7];
  // With fewer than eight values steal stays absent rather than zero.
  if (has_steal) ticks.steal = values[7];
  while (std::getline(file, line)) {
    if (IsPerCpuLine(line)) ++ticks.cpus;
  }
  // A file without per-CPU lines gives nothing, which keeps cpus above zero for the division in
  // ShareBetween.
  if (ticks.cpus == 0) return std::nullopt;
  return ticks;
}

std::optional<uint64_t> ReadProcessTicks(const std::filesystem::path& root) {
  std::ifstream file(root / "proc/self/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  // The command name stands in parentheses and may itself hold spaces and
  // parentheses, so the fields are counted from the last ')'. After it come
  // field 3 (state) and on; utime and stime are fields 14 and 15.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Skips fields 3 through 13, eleven words, leaving the stream at utime.
  for (int number = 3; number < 14; ++number) {
    if (!(fields >> field)) return std::nullopt;
  }
  uint64_t user = 0;
  uint64_t system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  // In clock ticks, the same unit as proc/stat, so ShareBetween can subtract one from the other.
  return user + system;
}

std::optional<MachineShare> ShareBetween(const MachineTicks& before, const MachineTicks& after,
                                         uint64_t self_before, uint64_t self_after) {
  // Time must pass and no counter may go back; otherwise the unsigned differences below would
  // wrap.
  if (after.total <= before.total || after.busy < before.busy || self_after < self_before ||
      after.cpus <= 0) {
    return std::nullopt;
  }
  const double total = static_cast<double>(after.total - before.total);
  // Ticks of one CPU over the interval, since total sums all CPUs. Example: 400 ticks on 4 CPUs
  // give 100; 150 busy ticks of which 100 are this process's give other_cpus 0.5.
  const double one_cpu = total / after.cpus;
  const double busy = static_cast<double>(after.busy - before.busy);
  const double self = static_cast<double>(self_after - self_before);
  MachineShare share;
  // The two counters tick apart, so this process's ticks can exceed the
  // machine's by a tick or two.
  share.other_cpus = busy > self ? (busy - self) / one_cpu : 0.0;
  // Set only when both readings report steal and it did not go back; it is a share of all CPUs'
  // time, not of one CPU.
  if (before.steal && after.steal && *after.steal >= *before.steal) {
    share.steal_share = static_cast<double>(*after.steal - *before.steal) / total;
  }
  return share;
}

std::optional<double> MeasureOtherBusyCpus(const std::filesystem::path& root,
                                           std::chrono::milliseconds moment) {
  // Machine and process are read back to back on each side, so both differences span nearly the
  // same interval.
  const std::optional<MachineTicks> before = ReadMachineTicks(root);
  const std::optional<uint64_t> self_before = ReadProcessTicks(root);
  if (!before || !self_before) return std::nullopt;
  // Reached only when the first readings succeeded, so a missing /proc costs no wait.
  std::this_thread::sleep_for(moment);
  const std::optional<MachineTicks> after = ReadMachineTicks(root);
  const std::optional<uint64_t> self_after = ReadProcessTicks(root);
  if (!after || !self_after) return std::nullopt;
  const std::optional<MachineShare> share =
      ShareBetween(*before, *after, *self_before, *self_after);
  if (!share) return std::nullopt;
  return share->other_cpus;
}

std::optional<int64_t> ReadThrottleCount(const std::filesystem::path& root) {
  std::error_code error;
  // The error_code form reports a missing folder here instead of throwing.
  std::filesystem::directory_iterator entries(root / kCpuFolder, error);
  if (error) return std::nullopt;
  std::optional<int64_t> total;
  for (const auto& entry : entries) {
    if (!IsCpuName(entry.path().filename().string())) continue;
    for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
      if (const auto count = ReadNumber(entry.path() / "thermal_throttle" / counter)) {
        // Stays empty until some counter is read, so "no counters" differs from a count of zero.
        total = total.value_or(0) + *count;
      }
    }
  }
  return total;
}

std::optional<int64_t> ReadCpuClockKhz(const std::filesystem::path& root, int32_t cpu) {
  return ReadNumber(root / kCpuFolder / ("cpu" + std::to_string(cpu)) / "cpufreq/scaling_cur_freq");
}

std::vector<std::pair<std::string, std::string>> ReadCpuGovernors(
    const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::string>> governors;
  std::error_code error;
  std::filesystem::directory_iterator entries(root / kCpuFolder, error);
  // An unreadable folder gives an empty list.
  if (error) return governors;
  for (const auto& entry : entries) {
    std::string name = entry.path().filename().string();
    if (!IsCpuName(name)) continue;
    std::string governor = FirstLine(entry.path() / "cpufreq/scaling_governor");
    if (!governor.empty()) governors.emplace_back(std::move(name), std::move(governor));
  }
  return governors;
}

namespace {

// The whole of a small file, without the NUL bytes that end the device
// tree's strings; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  std::string result = text.str();
  // Removes every NUL, not only the last, so the model reads as plain text.
  std::erase(result, '\0');
  return result;
}

}  // namespace

std::string CpuModel(const std::filesystem::path& root) {
  std::string board = FileText(root / "proc/device-tree/model");
  // A second location of the same device-tree model, tried when the first is empty.
  if (board.empty()) board = FileText(root / "sys/firmware/devicetree/base/model");
  const std::string model = CpuModelOf(FileText(root / "proc/cpuinfo"), board);
  return model.empty() ? "unknown" : model;
}

std::string MachineArchitecture() {
  utsname names{};
  // On failure the architecture is empty.
  if (uname(&names) != 0) return {};
  return names.machine;
}

std::optional<bool> UnderHypervisor(const std::filesystem::path& root,
                                    std::string_view architecture) {
  // On the x86 family the flags line decides either way.
  if (architecture == "x86_64" || architecture == "i686" || architecture == "i386") {
    std::ifstream file(root / "proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
      const auto colon = line.find(':');
      if (colon == std::string::npos || Trim(line.substr(0, colon)) != "flags") continue;
      std::istringstream flags(line.substr(colon + 1));
      std::string flag;
      while (flags >> flag) {
        if (flag == "hypervisor") return true;
      }
      // Only the first flags line is examined; without the flag the answer is no.
      return false;
    }
    // No flags line at all leaves it unknown.
    return std::nullopt;
  }
  std::error_code error;
  std::ifstream type(root / "sys/hypervisor/type");
  std::string name;
  // Any word in the type file counts as a hypervisor.
  if (type >> name && !name.empty()) return true;
  // With the error_code form a failed check gives false and falls through to unknown.
  if (std::filesystem::exists(root / "proc/device-tree/hypervisor", error)) return true;
  // The absence of both signs proves no bare metal, so the answer stays unknown.
  return std::nullopt;
}
