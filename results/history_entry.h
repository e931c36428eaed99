// One run as the history lists it: its number, its saved line and the
// figures the listing shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One saved run.
struct HistoryEntry {
  int32_t number = 0;           // from 1, in the order saved: "@N"
  std::string line;             // its JSON object, as saved
  std::string saved_at;         // "2026-12-13T05:30:12Z", or empty when not given
  std::optional<double> score;  // none for a run that claims no score
  std::string options;          // e.g. "2 threads, 10 s, seed 7, verify"
  std::string health;           // its health verdict, or empty when not given

  // Which program saved it: "command" (also when the line does not say) or
  // "window"; and whether it was cut short (then it has no score).
  std::string source = "command";
  bool interrupted = false;
};
