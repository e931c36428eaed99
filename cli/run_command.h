// The run: zorvandi-bench without a subcommand. Its options in, the rounds
// run, the report out (text, JSON, HTML), the history and the folder of
// results written, the exit status back.
#pragma once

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

// Runs the benchmark with the arguments that follow the program name (none
// of them a subcommand) and returns the exit status.
int RunBenchmarkCommand(const std::vector<std::string>& args,
                        const CommandEnvironment& environment);
