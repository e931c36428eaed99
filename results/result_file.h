// Reading a result that zorvandi-bench --json wrote, for a comparison or a
// fleet: the checks that it is one of ours, of a format this program reads
// and of the same round, and the figures the comparison needs. A file is
// read within the bounds of results/json_input.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "results/comparison_reader.h"
#include "results/fleet_reader.h"
#include "results/record_reader.h"

// Where a result's JSON comes from: a file, or a text already read (a line
// of the history).
struct ResultSource {
  std::optional<std::filesystem::path> file;
  std::string text;  // without `file`
};

// Reads a result from a file, labelled with the file's name. The error, one
// line, is ParseResult's (results/result_json.h), or says that the file is
// missing or unreadable.
LoadedResult ReadResultFile(const std::filesystem::path& file);

// The result, or what a fleet needs of it, from its source; the errors as
// ParseResult's and ParseFleetHost's, without the source's name.
LoadedResult ReadResult(const ResultSource& source, std::string label);
LoadedFleetHost ReadFleetHost(const ResultSource& source, std::string label);

// Reads the whole record of a result from a file, round times and all
// (ParseResultRecord), within the same bounds; the error says the same as
// ReadResultFile's.
LoadedRecord ReadResultRecordFile(const std::filesystem::path& file);
