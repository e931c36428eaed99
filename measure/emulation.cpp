/*
 * Decides emulation by comparing the family named by uname's machine with the family that the
 * cpuinfo text under `root` describes.
 */
#include "measure/emulation.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>
#include <string>

#include "measure/cpu_identity.h"

bool LooksEmulated(std::string_view machine, std::string_view cpuinfo) {
  const CpuFamily program = MachineFamily(machine);
  const CpuFamily processor = CpuInfoFamily(cpuinfo);
  return program != CpuFamily::kUnknown && processor != CpuFamily::kUnknown && program != processor;
}

bool RunsUnderEmulation(const std::filesystem::path& root) {
  utsname names{};
  // A failing uname leaves no machine to compare, so the answer falls back to not emulated.
  if (uname(&names) != 0) return false;
  std::ifstream file(root / "proc/cpuinfo");
  std::ostringstream text;
  text << file.rdbuf();
  return LooksEmulated(names.machine, text.str());
}
