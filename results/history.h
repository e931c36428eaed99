// The saved results of zorvandi-bench: one JSON object a line in
// $XDG_DATA_HOME/zorvandi/results.jsonl, appended one whole line at a time so
// that a crash or a full disk never damages the lines saved before.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/saved_run.h"

// Where the history is kept, or why it cannot be known.
struct HistoryLocation {
  std::filesystem::path file;
  std::string error;  // empty when `file` is known
};

// `xdg_data_home` and `home` as the environment gives them (nullptr when
// unset): <XDG_DATA_HOME>/zorvandi/results.jsonl, or with XDG_DATA_HOME unset,
// empty or relative (which the XDG base directory rules say to ignore),
// <HOME>/.local/share/zorvandi/results.jsonl.
HistoryLocation HistoryFile(const char* xdg_data_home, const char* home);

// The line to save for a run: HistoryLine in results/result_json.h.

// Appends `line` (ending in "\n") to `file`, creating its folder, with one
// write() to a file opened for appending, then flushes it to the disk. A
// write cut short (a full disk) is cut back off, and a last line left torn
// by an earlier crash is ended first, so every earlier line stays whole.
// Returns an empty text, or one line that says why the line was not saved.
std::string AppendHistoryLine(const std::filesystem::path& file, std::string_view line);

struct History {
  std::filesystem::path file;
  std::vector<HistoryEntry> entries;
  std::vector<std::string> warnings;  // one line each: skipped lines
  std::string error;                  // the file exists but cannot be read
};

// Reads the history. A missing file is an empty history. Lines that are not
// a whole JSON object (a torn last line, damage) are skipped with a warning.
History ReadHistory(const std::filesystem::path& file);

// "@last", "@best" or "@N" in place of a result file's name.
bool IsHistoryReference(std::string_view argument);

struct HistoryPick {
  const HistoryEntry* entry = nullptr;
  std::string error;  // one line, when there is no such run
};

// The saved run `reference` names: the last one, the one with the highest
// score (the earliest of equals), or the N-th.
HistoryPick PickFromHistory(const History& history, std::string_view reference);
