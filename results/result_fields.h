// The names of a result's JSON fields, each named once for the writer
// (results/result_json.h) and the readers (results/record_reader.h and the
// narrower ones beside the features that need them), and the texts some of
// them hold. The layout is docs/zorvandi-bench.schema.json.
#pragma once

#include <string>

#include "measure/host_facts.h"

// The version of the JSON object's layout; raised when a field changes its
// meaning, never for added fields.
constexpr int kResultFormat = 1;

// The fields that are both written and read back.
inline constexpr const char* kProgramField = "program";
inline constexpr const char* kProgramName = "zorvandi-bench";
inline constexpr const char* kFormatField = "format";
inline constexpr const char* kWorkloadField = "workload";
inline constexpr const char* kVersionField = "version";
inline constexpr const char* kZlibVersionField = "zlib_version";
inline constexpr const char* kCpuModelField = "cpu_model";
inline constexpr const char* kThreadsField = "threads";
inline constexpr const char* kSecondsField = "seconds";
inline constexpr const char* kSeedField = "seed";
inline constexpr const char* kVerifyField = "verify";
inline constexpr const char* kScoreField = "score";
inline constexpr const char* kStageMsField = "stage_ms";
inline constexpr const char* kInterruptedField = "interrupted";
inline constexpr const char* kHealthField = "health";
inline constexpr const char* kVerdictField = "verdict";
inline constexpr const char* kRunsField = "runs";
inline constexpr const char* kPerCoreField = "per_core";
inline constexpr const char* kSavedAtField = "saved_at";
inline constexpr const char* kStartedAtField = "started_at";
inline constexpr const char* kHostField = "host";
inline constexpr const char* kOnlineCpusField = "online_cpus";
// Newer facts, absent from older results: the machine's architecture and
// whether it ran under a hypervisor (absent when unknown).
inline constexpr const char* kArchitectureField = "architecture";
inline constexpr const char* kHypervisorField = "hypervisor";
inline constexpr const char* kSourceField = "source";
// Present, and true, only for a run under a CPU emulator.
inline constexpr const char* kEmulatedField = "emulated";

// Fields the full record's reader (ParseResultRecord) reads back as well.
inline constexpr const char* kCompilerField = "compiler";
inline constexpr const char* kRunsRequestedField = "runs_requested";
inline constexpr const char* kSignalField = "signal";
inline constexpr const char* kSeedsField = "seeds";
inline constexpr const char* kRoundsPerThreadField = "rounds_per_thread";
inline constexpr const char* kElapsedPerThreadField = "elapsed_ms_per_thread";
inline constexpr const char* kScorePerThreadField = "score_per_thread";
inline constexpr const char* kErrorsField = "errors";
inline constexpr const char* kRoundMsPerThreadField = "round_ms_per_thread";
inline constexpr const char* kPinnedCpuField = "pinned_cpu_per_thread";
inline constexpr const char* kReasonsField = "reasons";
inline constexpr const char* kUncheckedField = "unchecked";
inline constexpr const char* kThreadCpuShareField = "thread_cpu_share";
inline constexpr const char* kThreadCpuMsField = "thread_cpu_ms";
inline constexpr const char* kThreadWallMsField = "thread_wall_ms";
inline constexpr const char* kOtherBusyField = "other_busy_cpus";
inline constexpr const char* kStealField = "steal_share";
inline constexpr const char* kThrottleField = "throttle_events";
inline constexpr const char* kClockField = "clock_mhz";
inline constexpr const char* kDriftField = "drift";
inline constexpr const char* kCpuField = "cpu";
inline constexpr const char* kMinField = "min";
inline constexpr const char* kMedianField = "median";
inline constexpr const char* kMaxField = "max";
inline constexpr const char* kSamplesField = "samples";

inline constexpr const char* kClean = "clean";
inline constexpr const char* kDisturbed = "disturbed";

inline constexpr const char* kCommandSource = "command";
inline constexpr const char* kWindowSource = "window";

// The effective speed, the steadiness and the precision of runs: fields
// added together, each written by the writer and read back (those a
// comparison needs) by the comparison's reader.
inline constexpr const char* kEffectiveSpeedField = "effective_speed";

// The names of the host's fields, each with its member, written and read
// alike. The scheduler's are written only when it set them.
struct HostField {
  const char* name;
  std::string HostFacts::*member;
  bool always;
};
inline constexpr HostField kHostFields[] = {
    {"name", &HostFacts::name, true},
    {"kernel", &HostFacts::kernel, true},
    {"cpus", &HostFacts::cpus, true},
    {"node", &HostFacts::node, false},
    {"job_id", &HostFacts::job_id, false},
    {"array_job_id", &HostFacts::array_job_id, false},
    {"array_task_id", &HostFacts::array_task_id, false},
    {"step_id", &HostFacts::step_id, false},
};
