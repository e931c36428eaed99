#include "cli/comparand.h"

#include <ostream>

#include "cli/command_environment.h"
#include "results/result_file.h"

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

LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment) {
  HistoryOnce history(environment);
  return LoadComparand(argument, history);
}

LoadedResult LoadComparand(std::string_view argument, HistoryOnce& history_once) {
  const std::string name(argument);
  if (!IsHistoryReference(argument)) {
    LoadedResult loaded = ReadResultFile(std::filesystem::path(name));
    if (!loaded.error.empty()) loaded.error = name + ": " + loaded.error;
    return loaded;
  }
  LoadedResult loaded;
  const History* history = history_once.Get(loaded.error);
  if (history == nullptr) {
    loaded.error = name + ": " + loaded.error;
    return loaded;
  }
  const HistoryPick pick = PickFromHistory(*history, argument);
  if (pick.entry == nullptr) {
    loaded.error = pick.error;
    return loaded;
  }
  std::string label = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
  label += std::to_string(pick.entry->number);
  if (label != name) label = name + " (" + label + ")";
  loaded = ParseResult(pick.entry->line, label);
  if (!loaded.error.empty())
    loaded.error = label + " in " + history->file.string() + ": " + loaded.error;
  return loaded;
}
