// The subcommand `compare` of zorvandi-bench: results side by side, each
// judged against the first.
#pragma once

#include <string>
#include <vector>

struct CommandEnvironment;

// `compare [--json] [--html FILE] FILE|@REF FILE|@REF...`, the arguments
// after "compare".
int RunCompareCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
