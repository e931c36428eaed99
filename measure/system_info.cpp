/*
 * Gathers what a report says about the build and the machine, and checks two conditions that can
 * lower or scatter a score. The version, compiler and zlib texts come from build macros and the
 * linked library, and the CPU count from sysconf. EnvironmentWarnings joins a warning about
 * governors read through ReadCpuGovernors with one about busy CPUs from MeasureOtherBusyCpus,
 * which sleeps for `moment`, and keeps only the non-empty ones.
 */
#include "measure/system_info.h"

#include <unistd.h>
#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "measure/system_files.h"

namespace {

// A share of other busy CPUs at or below a quarter gives no warning; 0.3 CPUs would warn.
constexpr double kBusyCpusLimit = 0.25;

// cpu0, cpu1, ... cpu10 in numeric order.
bool CpuNameLess(const std::string& a, const std::string& b) {
  // Shorter names sort first, so cpu2 comes before cpu10; equal lengths compare as text.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string GovernorWarning(const std::filesystem::path& root) {
  // Which CPUs run each governor that is not "performance".
  std::map<std::string, std::vector<std::string>> slow;
  for (const auto& [name, governor] : ReadCpuGovernors(root)) {
    if (governor != "performance") slow[governor].push_back(name);
  }
  if (slow.empty()) return {};
  std::string text = "the CPU frequency governor is not 'performance' (";
  bool first_governor = true;
  for (auto& [governor, names] : slow) {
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
  return fmt::format(
      "other programs are keeping {:.2f} CPUs busy (measured over {} ms just now, above {:.2f}): "
      "they would lower the score",
      *others, moment.count(), kBusyCpusLimit);
}

}  // namespace

const char* ProgramVersion() { return ZORVANDI_VERSION; }

std::string CompilerText() {
#if defined(__clang__)
  std::string text = std::string("Clang ") + __clang_version__;
  // Trims trailing spaces; text of only spaces becomes empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
#elif defined(__GNUC__)
  return std::string("GCC ") + __VERSION__;
#else
  return "unknown";
#endif
}

std::string ZlibVersionText() { return zlibVersion(); }

int32_t OnlineCpuCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; the count is kept between 1 and 4096.
  return count >= 1 ? static_cast<int32_t>(std::min(count, 4096L)) : 1;
}

std::vector<std::string> EnvironmentWarnings(const std::filesystem::path& root,
                                             std::chrono::milliseconds moment) {
  std::vector<std::string> warnings;
  // A braced list is evaluated left to right, so governors are read before the busy measurement
  // waits.
  for (std::string warning : {GovernorWarning(root), BusyWarning(root, moment)}) {
    if (!warning.empty()) warnings.push_back(std::move(warning));
  }
  return warnings;
}
