// A result named on the command line, by a file written by --json or by a
// reference to the history (@last, @best, @N): what `compare` and
// --baseline read.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "results/history.h"
#include "results/result_json.h"

struct CommandEnvironment;

// The history file of the environment, or why it cannot be known.
HistoryLocation HistoryFileOf(const CommandEnvironment& environment);

// The text of the result `argument` names, before it is read as a result:
// its label (the file's name, or "@N", "@last (@N)"), and what names it in an
// error ("FILE: " or "@N in HISTORY: "). The error, when not empty, is one
// whole line that names the argument.
struct ComparandText {
  std::string text;
  std::string label;
  std::string error_prefix;
  std::string error;
};
ComparandText ReadComparandText(std::string_view argument, const CommandEnvironment& environment);

// The result `argument` names: a file written by --json, or @last, @best or
// @N from the history. The error is one line that names the argument.
// Warnings about skipped history lines go to the environment's `err`.
LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment);

// Each warning about a skipped history line, as a line on `err`.
void PrintWarnings(const History& history, std::ostream& err);
