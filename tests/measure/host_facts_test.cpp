// The facts of where a run is made: the host and kernel from the system, the
// Slurm variables from the environment reader, and the CPU list's ranges.
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "measure/cpu_affinity.h"
#include "measure/host_facts.h"

namespace {

struct CpuListCase {
  std::vector<int32_t> cpus;
  const char* text;
};

// Runs of consecutive CPUs, even two, become a range, and lone CPUs stay single: {0, 2, 3, 4, 6,
// 7, 63} gives "0,2-4,6-7,63". An empty list gives empty text.
TEST(CpuListText, JoinsRunsOfNeighboursIntoRanges) {
  const CpuListCase cases[] = {
      {{}, ""},
      {{0}, "0"},
      {{0, 1}, "0-1"},
      {{0, 1, 2, 3, 8}, "0-3,8"},
      {{1, 3, 5}, "1,3,5"},
      {{0, 2, 3, 4, 6, 7, 63}, "0,2-4,6-7,63"},
  };
  // Streaming the expected text names the failing case in the message.
  for (const CpuListCase& each : cases) EXPECT_EQ(CpuListText(each.cpus), each.text) << each.text;
}

// Answers ReadHostFacts' variable lookups from a fixed table of five Slurm variables. Any other
// name gives nullptr, as an unset variable would.
const char* SlurmJob(const char* name) {
  const std::pair<const char*, const char*> variables[] = {
      {"SLURMD_NODENAME", "c12"},   {"SLURM_JOB_ID", "4712"}, {"SLURM_ARRAY_JOB_ID", "4711"},
      {"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_STEP_ID", "0"},
  };
  for (const auto& [variable, value] : variables) {
    if (std::strcmp(variable, name) == 0) return value;
  }
  return nullptr;
}

// Every lookup reads as unset.
const char* NoVariables(const char*) { return nullptr; }

TEST(HostFacts, TakesTheSlurmVariablesFromTheEnvironment) {
  const HostFacts facts = ReadHostFacts(&SlurmJob);
  EXPECT_EQ(facts.node, "c12");
  EXPECT_EQ(facts.job_id, "4712");
  EXPECT_EQ(facts.array_job_id, "4711");
  EXPECT_EQ(facts.array_task_id, "1");
  EXPECT_EQ(facts.step_id, "0");
  // Joining the five fields checks in one comparison that each is empty when no variable is set.
  const HostFacts outside = ReadHostFacts(&NoVariables);
  EXPECT_EQ(outside.node + outside.job_id + outside.array_job_id + outside.array_task_id +
                outside.step_id,
            "");
}

TEST(HostFacts, NamesThisHostItsKernelAndItsCpus) {
  const HostFacts facts = ReadHostFacts(&NoVariables);
  char name[256] = {};
  // Passing one byte less than the buffer keeps its zeroed last byte, so the name stays terminated
  // even if truncated.
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(facts.name, name);
  EXPECT_EQ(facts.kernel, names.release);
  EXPECT_FALSE(facts.kernel.empty());
  // The CPU text must match this thread's allowed CPUs in range form.
  EXPECT_EQ(facts.cpus, CpuListText(AllowedCpusOfThisThread().cpus));
  EXPECT_FALSE(facts.cpus.empty());
}

}  // namespace
