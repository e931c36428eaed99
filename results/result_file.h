// Reading a result that zorvandi-bench --json wrote, for a comparison: the
// checks that it is one of ours, of a format this program reads and of the
// same round, and the figures the comparison needs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "results/result_json.h"

// Reads a result from a file, labelled with the file's name. The error, one
// line, is ParseResult's (results/result_json.h), or says that the file is
// missing or unreadable.
LoadedResult ReadResultFile(const std::filesystem::path& file);

// Reads the whole record of a result from a file (ParseResultRecord); the
// error says the same as ReadResultFile's.
LoadedRecord ReadResultRecordFile(const std::filesystem::path& file);
