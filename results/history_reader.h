// What the history reads of its lines: each line checked, and what the
// listing and the picture of the history need of it (HistoryEntry), read
// without its round times (a history of a thousand one-minute runs holds
// hundreds of megabytes of them).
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
