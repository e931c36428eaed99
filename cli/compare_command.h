// The subcommands `compare` and `history` of zorvandi-bench, and the reading
// of a result named by a file or a history reference, which --baseline
// shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/history.h"
#include "cli/result_file.h"

struct CommandEnvironment;

// The history file of the environment, or why it cannot be known.
HistoryLocation HistoryFileOf(const CommandEnvironment& environment);

// The result `argument` names: a file written by --json, or @last, @best or
// @N from the history. The error is one line that names the argument.
// Warnings about skipped history lines go to the environment's `err`.
LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment);

// `compare [--json] FILE|@REF FILE|@REF...`, the arguments after "compare".
int RunCompareCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);

// `history`, the arguments after "history".
int RunHistoryCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
