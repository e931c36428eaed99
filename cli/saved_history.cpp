/*
 * Locates the history file from the environment's XDG data home and home, and reads it at most
 * once per HistoryOnce, printing its skipped-line warnings on that first successful read.
 */
#include "cli/saved_history.h"

#include <ostream>

#include "cli/command_environment.h"

void PrintWarnings(const History& history, std::ostream& err) {
  for (const std::string& warning : history.warnings) {
    err << kMessagePrefix << "warning: " << warning << "\n";
  }
}

HistoryLocation HistoryFileOf(const CommandEnvironment& environment) {
  return HistoryFile(environment.xdg_data_home ? environment.xdg_data_home->c_str() : nullptr,
                     environment.home ? environment.home->c_str() : nullptr);
}

const History* HistoryOnce::Get(std::string& error) {
  // A cached error stops further attempts too, so a failed read is not retried on later calls.
  if (!history_ && error_.empty()) {
    const HistoryLocation location = HistoryFileOf(environment_);
    if (!location.error.empty()) {
      error_ = location.error;
    } else if (History read = ReadHistory(location.file); !read.error.empty()) {
      error_ = read.error;
    } else {
      PrintWarnings(read, *environment_.err);
      history_ = std::move(read);
    }
  }
  error = error_;
  return history_ ? &*history_ : nullptr;
}
