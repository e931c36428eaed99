#include "results/machine_facts.h"

#include "measure/system_files.h"
#include "measure/system_info.h"

MachineFacts MachineFactsOf(const std::filesystem::path& root, int32_t online_cpus) {
  return MachineFacts{ProgramVersion(), ZlibVersionText(), CompilerText(), CpuModel(root),
                      online_cpus};
}
