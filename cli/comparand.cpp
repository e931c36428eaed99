#include "cli/comparand.h"

#include <ostream>

#include "cli/command_environment.h"
#include "results/result_file.h"

namespace {}  // namespace

void PrintWarnings(const History& history, std::ostream& err) {
  for (const std::string& warning : history.warnings) {
    err << kMessagePrefix << "warning: " << warning << "\n";
  }
}

HistoryLocation HistoryFileOf(const CommandEnvironment& environment) {
  return HistoryFile(environment.xdg_data_home ? environment.xdg_data_home->c_str() : nullptr,
                     environment.home ? environment.home->c_str() : nullptr);
}

LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment) {
  const std::string name(argument);
  if (!IsHistoryReference(argument)) {
    LoadedResult loaded = ReadResultFile(std::filesystem::path(name));
    if (!loaded.error.empty()) loaded.error = name + ": " + loaded.error;
    return loaded;
  }
  LoadedResult loaded;
  const HistoryLocation location = HistoryFileOf(environment);
  if (!location.error.empty()) {
    loaded.error = name + ": " + location.error;
    return loaded;
  }
  const History history = ReadHistory(location.file);
  if (!history.error.empty()) {
    loaded.error = name + ": " + history.error;
    return loaded;
  }
  PrintWarnings(history, *environment.err);
  const HistoryPick pick = PickFromHistory(history, argument);
  if (pick.entry == nullptr) {
    loaded.error = pick.error;
    return loaded;
  }
  std::string label = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
  label += std::to_string(pick.entry->number);
  if (label != name) label = name + " (" + label + ")";
  loaded = ParseResult(pick.entry->line, label);
  if (!loaded.error.empty())
    loaded.error = label + " in " + location.file.string() + ": " + loaded.error;
  return loaded;
}
