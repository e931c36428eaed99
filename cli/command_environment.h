// What the commands of zorvandi-bench write to and read from, and the exit
// statuses they share.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "measure/host_facts.h"
#include "measure/runner.h"
#include "results/verdict_rules.h"

// The start of every message the commands write to `err`.
inline constexpr const char* kMessagePrefix = "zorvandi-bench: ";

// Exit statuses besides 0.
constexpr int kExitFailure = 1;       // the run could not be carried out
constexpr int kExitUsage = 2;         // bad arguments
constexpr int kExitVerifyFailed = 3;  // --verify found a failed round
constexpr int kExitSlower = 4;        // slower than --baseline beyond the noise
constexpr int kExitNotSaved = 5;      // --save could not save the result
// 6, kExitNotJudged of results/verdict_rules.h: --baseline could not judge
// (a side disturbed, or unlike settings), or compare refused results of
// unlike settings.
static_assert(kExitSlower == kExitSlowerThanBaseline);

// Where the command writes and what it reads; main() fills in the process's
// own. Tests fill in string streams, a fake clock or a round hook.
struct CommandEnvironment {
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool err_is_terminal = false;  // show the live progress line on `err`
  int32_t online_cpus = 1;
  std::filesystem::path root = "/";  // where /proc and /sys are read
  int32_t (*uptime_ms)() = nullptr;  // see RunConfig
  RoundHook round_hook;              // see RunConfig
  // Stops the rounds when it holds a signal number (see RunConfig). The
  // process's own is StopSignal(), set by the SIGINT and SIGTERM handlers
  // that the command installs for its runs when `handle_signals` is set.
  std::atomic<int>* stop = nullptr;
  bool handle_signals = false;
  // $XDG_DATA_HOME and $HOME, which locate the history; none when unset.
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  // The clock of the history's "saved_at" and of a result's "started_at".
  std::time_t (*now)() = nullptr;
  // Where the command runs: host, kernel, the scheduler's job, the CPUs.
  // Left empty, a result says nothing of its host.
  HostFacts host;
};

// The environment of the running process: std::cout, std::cerr, isatty(2), ...
CommandEnvironment ProcessEnvironment();
