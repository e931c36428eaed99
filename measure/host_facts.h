// Where a run is made: the host's name, its kernel, what the batch scheduler
// (Slurm) said about the job when it started the process, and the CPUs the
// process may use. Results carry them so that a folder of results gathered
// from many machines can be told apart by their contents.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct HostFacts {
  std::string name;    // gethostname(), e.g. "c12.cluster.example"
  std::string kernel;  // the kernel's release (uname -r), e.g. "6.1.0-28-amd64"
  // Set by Slurm in the job's environment; empty when not run by it.
  std::string node;           // SLURMD_NODENAME: Slurm's name for the host, which may differ
  std::string job_id;         // SLURM_JOB_ID
  std::string array_job_id;   // SLURM_ARRAY_JOB_ID
  std::string array_task_id;  // SLURM_ARRAY_TASK_ID
  std::string step_id;        // SLURM_STEP_ID
  // The CPUs the process may run on (sched_getaffinity) as a list such as
  // "0-3,8"; empty when unknown.
  std::string cpus;

  bool operator==(const HostFacts&) const = default;
};

// A reader of environment variables: the value, or nullptr when unset.
using EnvironmentReader = const char* (*)(const char* name);

// The facts of this process: its host, kernel and CPUs, and the Slurm
// variables as `environment` gives them (std::getenv for the real one).
HostFacts ReadHostFacts(EnvironmentReader environment);

// CPU numbers (in increasing order) as a list of ranges: {0, 1, 2, 3, 8} is
// "0-3,8"; none is "".
std::string CpuListText(std::span<const int32_t> cpus);
