/*
 * Gathers facts about the machine for a run: the program, compiler and zlib versions, the online
 * CPU count, the CPU model, and warnings about the environment. Files under /proc and /sys are
 * read below `root`. EnvironmentWarnings runs two checks, the CPU frequency governors and the load
 * of other programs. Each check returns an empty string when it finds nothing or cannot read its
 * source, and only non-empty warnings are kept.
 */
#include "cli/system_info.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "cli/proc_stat.h"

namespace {

constexpr double kBusyCpusLimit = 0.25;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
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

// cpu0, cpu1, ... cpu10 in numeric order.
bool CpuNameLess(const std::string& a, const std::string& b) {
  // Shorter names sort first, so cpu9 comes before cpu10; names of equal length compare as text,
  // which is numeric order for digits without leading zeros.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string GovernorWarning(const std::filesystem::path& root) {
  const std::filesystem::path cpus = root / "sys/devices/system/cpu";
  std::error_code error;
  std::filesystem::directory_iterator entries(cpus, error);
  if (error) return {};
  // Which CPUs run each governor that is not "performance".
  std::map<std::string, std::vector<std::string>> slow;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Keeps only "cpu" followed by one or more digits, so entries such as cpufreq or cpuidle are
    // skipped.
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        !std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const std::string governor = FirstLine(entry.path() / "cpufreq/scaling_governor");
    // A missing or unreadable governor file gives an empty line, and that CPU is left out of the
    // warning.
    if (!governor.empty() && governor != "performance") slow[governor].push_back(name);
  }
  if (slow.empty()) return {};
  std::string text = "the CPU frequency governor is not 'performance' (";
  bool first_governor = true;
  for (auto& [governor, names] : slow) {
    // Directory order is unspecified, so names are sorted here, while the map keeps governors in
    // name order, as in "'powersave' on cpu0, cpu1; 'schedutil' on cpu2".
    std::sort(names.begin(), names.end(), CpuNameLess);
    if (!first_governor) text += "; ";
    first_governor = false;
    text += "'" + governor + "' on ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  }
  return text + "); the clock may change during the run and scatter the score";
}

std::string BusyWarning(const std::filesystem::path& root, std::chrono::milliseconds moment) {
  const std::optional<double> others = MeasureOtherBusyCpus(root, moment);
  if (!others || *others <= kBusyCpusLimit) return {};
  std::ostringstream text;
  // Fixed form with two decimals, so 1.234 CPUs reads "1.23"; the integer millisecond count is not
  // affected.
  text.precision(2);
  text << std::fixed << "other programs are keeping " << *others << " CPUs busy (measured over "
       << moment.count() << " ms just now, above " << kBusyCpusLimit
       << "): they would lower the score";
  return text.str();
}

}  // namespace

const char* ProgramVersion() { return ZORVANDI_VERSION; }

std::string CompilerText() {
#if defined(__clang__)
  return Trim(std::string("Clang ") + __clang_version__);
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown";
#endif
}

std::string ZlibVersionText() { return zlibVersion(); }

int32_t OnlineCpuCount() {
  // sysconf gives -1 on failure; that, or zero, counts as one CPU, and the cap of 4096 keeps the
  // value within int32_t.
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count >= 1 ? static_cast<int32_t>(std::min(count, 4096L)) : 1;
}

std::string CpuModel(const std::filesystem::path& root) {
  std::ifstream file(root / "proc/cpuinfo");
  std::string line;
  while (std::getline(file, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The key and value are trimmed around the first colon, and the first non-empty "model name"
    // wins; a missing file ends the loop at once and gives "unknown".
    if (Trim(line.substr(0, colon)) == "model name") {
      const std::string model = Trim(line.substr(colon + 1));
      if (!model.empty()) return model;
    }
  }
  return "unknown";
}

std::vector<std::string> EnvironmentWarnings(const std::filesystem::path& root,
                                             std::chrono::milliseconds moment) {
  std::vector<std::string> warnings;
  // A braced list is evaluated left to right, so the governors are read before the busy
  // measurement, which spans `moment`; the warnings keep that order.
  for (std::string warning : {GovernorWarning(root), BusyWarning(root, moment)}) {
    if (!warning.empty()) warnings.push_back(std::move(warning));
  }
  return warnings;
}
