/*
 * Gathers the facts a result records about the program and the machine from the measure layer's
 * probes, reading system files under `root`; the hypervisor check uses the architecture read just
 * before it.
 */
#include "results/machine_facts.h"

#include "measure/emulation.h"
#include "measure/system_files.h"
#include "measure/system_info.h"

MachineFacts MachineFactsOf(const std::filesystem::path& root, int32_t online_cpus) {
  return MachineFacts{ProgramVersion(), ZlibVersionText(), CompilerText(),
                      CpuModel(root),   online_cpus,       RunsUnderEmulation(root)};
}

MachinePlatform MachinePlatformOf(const std::filesystem::path& root) {
  MachinePlatform platform;
  platform.architecture = MachineArchitecture();
  platform.hypervisor = UnderHypervisor(root, platform.architecture);
  return platform;
}
