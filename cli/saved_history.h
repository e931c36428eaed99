// The history of saved runs as the commands read it: where it is for the
// environment, read once however many references name it, and its warnings
// about skipped lines.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "results/history.h"

struct CommandEnvironment;

// The history file of the environment, or why it cannot be known.
HistoryLocation HistoryFileOf(const CommandEnvironment& environment);

// The history as one command reads it: once, however many references name
// it, so that its warnings are printed once.
class HistoryOnce {
 public:
  explicit HistoryOnce(const CommandEnvironment& environment) : environment_(environment) {}
  // The history, read and its warnings printed on the first call; nullptr
  // with `error` set when it cannot be read.
  const History* Get(std::string& error);

 private:
  const CommandEnvironment& environment_;
  std::optional<History> history_;
  std::string error_;
};

// Each warning about a skipped history line, as a line on `err`.
void PrintWarnings(const History& history, std::ostream& err);
