// The zorvandi-bench command as a whole: arguments in, report out, exit
// status back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_environment.h"
#include "measure/runner.h"

struct BenchOptions;
struct SeriesResult;

// 3 when verification found a failed round, otherwise 0.
int ExitStatusFor(const BenchOptions& options, const RunResult& result);

// The exit status after a series of runs: 128 + the signal's number when a
// signal cut it short (130 for SIGINT, 143 for SIGTERM), otherwise as above
// over every run.
int ExitStatusFor(const BenchOptions& options, const SeriesResult& series);

// Runs the command with the arguments that follow the program name and
// returns the exit status.
int RunBenchCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
