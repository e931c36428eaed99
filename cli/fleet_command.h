// The subcommand `fleet` of zorvandi-bench: the results of many hosts judged
// together, to find the slow ones.
#pragma once

#include <string>
#include <vector>

struct CommandEnvironment;

// `fleet [--json] [--expect HOST]... FILE|FOLDER|@REF...`, the arguments
// after "fleet". A FOLDER stands for its *.json files that are not hidden
// (not the temporary files of --save-to). Every input that is not a result
// this program reads, and every run given twice, is named in one line on
// `err` and nothing is judged (exit 2): a report that silently left a host
// out would call the fleet whole. Exit 4 when some host or core is slow or
// fast, otherwise 0 (missing hosts are listed, not counted).
int RunFleetCommand(const std::vector<std::string>& args, const CommandEnvironment& environment);
