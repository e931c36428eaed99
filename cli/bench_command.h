// The zorvandi-bench command as a whole: arguments in, report out, exit
// status back.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/runner.h"

struct BenchOptions;
struct SeriesResult;

// Exit statuses besides 0.
constexpr int kExitFailure = 1;       // the run could not be carried out
constexpr int kExitUsage = 2;         // bad arguments
constexpr int kExitVerifyFailed = 3;  // --verify found a failed round
constexpr int kExitSlower = 4;        // slower than --baseline beyond the noise
constexpr int kExitNotSaved = 5;      // --save could not save the result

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
  // The clock of the history's "saved_at".
  std::time_t (*now)() = nullptr;
};

// The environment of the running process: std::cout, std::cerr, isatty(2), ...
CommandEnvironment ProcessEnvironment();

// 3 when verification found a failed round, otherwise 0.
int ExitStatusFor(const BenchOptions& options, const RunResult& result);

// The exit status after a series of runs: 128 + the signal's number when a
// signal cut it short (130 for SIGINT, 143 for SIGTERM), otherwise as above
// over every run.
int ExitStatusFor(const BenchOptions& options, const SeriesResult& series);

// Runs the command with the arguments that follow the program name and
// returns the exit status.
int RunBenchCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
