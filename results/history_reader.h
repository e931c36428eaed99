// What the history reads of its lines: each line checked and summed up for
// the listing (HistoryEntry), and what a picture of the history needs.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "results/history_entry.h"

struct HistoryLineRead {
  std::optional<HistoryEntry> entry;
  std::string damage;  // why there is no entry: one line
};

// One line of the history, or why it is damaged: not a JSON object of
// zorvandi-bench, a value outside its range or a result that contradicts
// itself (as ParseResult would say).
HistoryLineRead ReadHistoryEntry(std::string_view line);

// The same, or nothing when the line is damaged.
std::optional<HistoryEntry> ParseHistoryEntry(std::string_view line);

// What a picture of the history needs from one saved line, read without
// its round times (a history of a thousand one-minute runs holds hundreds of
// megabytes of them).
struct HistoryRun {
  int32_t number = 0;  // "@N"; left 0, for the caller to set
  std::optional<std::time_t> saved_at;
  std::optional<double> score;  // none for a run that claims no score
  bool clean = false;           // its health verdict was "clean"
  std::string source = "command";
  std::string host;  // empty when not given
  std::string cpu_model;
  int32_t threads = 0;
  bool per_core = false;
};
// Nothing when `line` is not a result of ours.
std::optional<HistoryRun> ParseHistoryRun(std::string_view line);
