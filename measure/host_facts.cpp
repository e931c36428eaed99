/*
 * Gathers where a run happens: the host name and kernel release from the system, the Slurm job
 * fields through a caller-supplied environment reader, and the allowed CPUs as a range list. Any
 * fact that cannot be read is left empty.
 */
#include "measure/host_facts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>

#include <climits>

#include "measure/cpu_affinity.h"

namespace {

std::string HostName() {
  // HOST_NAME_MAX excludes the terminating zero, and gethostname() need not
  // write one when it truncates.
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer keeps the zeroed last byte as a terminator even when the
  // name is truncated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string KernelRelease() {
  utsname names{};
  if (uname(&names) != 0) return {};
  return names.release;
}

std::string Variable(EnvironmentReader environment, const char* name) {
  // A null reader acts as an environment with nothing set.
  const char* value = environment != nullptr ? environment(name) : nullptr;
  return value != nullptr ? value : "";
}

}  // namespace

std::string CpuListText(std::span<const int32_t> cpus) {
  std::string text;
  for (std::size_t first = 0; first < cpus.size();) {
    std::size_t last = first;
    while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1) ++last;
    if (!text.empty()) text += ',';
    text += last == first ? fmt::format("{}", cpus[first])
                          : fmt::format("{}-{}", cpus[first], cpus[last]);
    first = last + 1;
  }
  return text;
}

HostFacts ReadHostFacts(EnvironmentReader environment) {
  HostFacts facts;
  facts.name = HostName();
  facts.kernel = KernelRelease();
  facts.node = Variable(environment, "SLURMD_NODENAME");
  facts.job_id = Variable(environment, "SLURM_JOB_ID");
  facts.array_job_id = Variable(environment, "SLURM_ARRAY_JOB_ID");
  facts.array_task_id = Variable(environment, "SLURM_ARRAY_TASK_ID");
  facts.step_id = Variable(environment, "SLURM_STEP_ID");
  const AllowedCpus allowed = AllowedCpusOfThisThread();
  // On an affinity error the list stays empty rather than partial.
  if (allowed.error.empty()) facts.cpus = CpuListText(allowed.cpus);
  return facts;
}
