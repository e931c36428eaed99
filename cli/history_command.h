// The subcommand `history` of zorvandi-bench: the saved runs listed.
#pragma once

#include <string>
#include <vector>

struct CommandEnvironment;

// `history`, the arguments after "history" (none, or --help).
int RunHistoryCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
