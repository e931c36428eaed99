// The zorvandi-bench command as a whole: arguments in, report out, exit
// status back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/runner.h"

struct BenchOptions;

// Exit statuses besides 0.
constexpr int kExitFailure = 1;       // the run could not be carried out
constexpr int kExitUsage = 2;         // bad arguments
constexpr int kExitVerifyFailed = 3;  // --verify found a failed round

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
};

// The environment of the running process: std::cout, std::cerr, isatty(2), ...
CommandEnvironment ProcessEnvironment();

// 3 when verification found a failed round, otherwise 0.
int ExitStatusFor(const BenchOptions& options, const RunResult& result);

// Runs the command with the arguments that follow the program name and
// returns the exit status.
int RunBenchCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
