// The zorvandi-bench command as a whole: the arguments that follow the
// program name handed to the subcommand they name (compare, history, fleet,
// report) or, without one, to the run.
#pragma once

#include <string>
#include <vector>

#include "cli/command_environment.h"

// Runs the command and returns the exit status.
int RunBenchCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
