// The subcommands `compare` and `history` of zorvandi-bench.
#pragma once

#include <string>
#include <vector>

#include "cli/comparand.h"

struct CommandEnvironment;

// `compare [--json] FILE|@REF FILE|@REF...`, the arguments after "compare".
int RunCompareCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);

// `history`, the arguments after "history".
int RunHistoryCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
