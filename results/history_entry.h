// One saved run of the history: its number, its saved line, the figures
// the listing shows and those the picture of the history draws.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// What the picture of the history draws of a saved run.
struct HistoryPicture {
  std::optional<std::time_t> saved_at;
  std::optional<double> score;  // none for a run that claims no score
  bool clean = false;           // its health verdict was "clean"
  bool window = false;          // the window saved it
  std::string host;             // empty when not given
  std::string cpu_model;
  int32_t threads = 0;
  bool per_core = false;
};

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

  // None for a line of another format or workload, or without the fields
  // the picture needs: it is listed, not drawn.
  std::optional<HistoryPicture> picture;
};
