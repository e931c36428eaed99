// Reading a result that zorvandi-bench --json wrote, for a comparison: the
// checks that it is one of ours, of a format this program reads and of the
// same round, and the figures the comparison needs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "cli/comparison.h"

struct LoadedResult {
  ComparedResult result;
  std::string error;  // what is wrong with it, when not empty
};

// Reads the JSON text of one result. The error, one line without the file's
// name, says what is wrong: not JSON, not a zorvandi-bench result, not of
// its schema (a field missing or of the wrong type), of a newer `format`,
// of another `workload`, or a run that was interrupted and claims no score.
LoadedResult ParseResult(std::string_view text, std::string label);

// The same from a file, labelled with the file's name; the error also says
// when the file is missing or unreadable.
LoadedResult ReadResultFile(const std::filesystem::path& file);
