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

#include "results/history_entry.h"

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
// The file is locked (flock) meanwhile, so that programs saving at once
// (two commands, the window and a command) neither mix their lines nor take
// another's line for a torn one. A limit on file sizes (ulimit -f) is an
// error like a full disk, not the end of the program (SIGXFSZ is ignored
// while writing). Returns an empty text, or one line that says why the line
// was not saved.
std::string AppendHistoryLine(const std::filesystem::path& file, std::string_view line);

// A line of the history that holds no usable result. It has no number:
// "@N" counts only the saved runs, in the listing as in a comparison.
struct DamagedLine {
  int32_t line_number = 0;  // from 1, counting every line of the file
  std::size_t after = 0;    // how many saved runs come before it
  std::string reason;       // one line
};

struct History {
  std::filesystem::path file;
  std::vector<HistoryEntry> entries;
  std::vector<DamagedLine> damaged;
  std::vector<std::string> warnings;  // one line each: skipped lines
  std::string error;                  // the file exists but cannot be read
};

// Reads the history. A missing file is an empty history. Lines that are not
// a whole result (a torn last line, damage, values out of range, a result
// that contradicts itself, a line longer than a result can be) are skipped
// with a warning and kept in `damaged`.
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
