// A result named on the command line, by a file written by --json or by a
// reference to the history (@last, @best, @N): what `compare`, `fleet` and
// --baseline read.
#pragma once

#include <string>
#include <string_view>

#include "cli/saved_history.h"
#include "results/comparison_reader.h"
#include "results/history.h"
#include "results/result_file.h"

struct CommandEnvironment;

// Where the result `argument` names comes from, before it is read as a
// result: its label (the file's name, or "@N", "@last (@N)"), and what names
// it in an error ("FILE: " or "@N in HISTORY: "). The error, when not empty,
// is one whole line that names the argument.
struct Comparand {
  ResultSource source;
  std::string label;
  std::string error_prefix;
  std::string error;
};
Comparand FindComparand(std::string_view argument, HistoryOnce& history);

// The result `argument` names: a file written by --json, or @last, @best or
// @N from the history. The error is one line that names the argument.
// Warnings about skipped history lines go to the environment's `err`, once
// for each `history`.
LoadedResult LoadComparand(std::string_view argument, HistoryOnce& history);
LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment);
