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

ComparandText ReadComparandText(std::string_view argument, const CommandEnvironment& environment) {
  ComparandText result;
  const std::string name(argument);
  if (!IsHistoryReference(argument)) {
    ResultText file = ReadResultText(std::filesystem::path(name));
    result.text = std::move(file.text);
    result.label = std::filesystem::path(name).filename().string();
    result.error_prefix = name + ": ";
    if (!file.error.empty()) result.error = result.error_prefix + file.error;
    return result;
  }
  const HistoryLocation location = HistoryFileOf(environment);
  if (!location.error.empty()) {
    result.error = name + ": " + location.error;
    return result;
  }
  const History history = ReadHistory(location.file);
  if (!history.error.empty()) {
    result.error = name + ": " + history.error;
    return result;
  }
  PrintWarnings(history, *environment.err);
  const HistoryPick pick = PickFromHistory(history, argument);
  if (pick.entry == nullptr) {
    result.error = pick.error;
    return result;
  }
  std::string label = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
  label += std::to_string(pick.entry->number);
  if (label != name) label = name + " (" + label + ")";
  result.text = pick.entry->line;
  result.error_prefix = label + " in " + location.file.string() + ": ";
  result.label = std::move(label);
  return result;
}

LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment) {
  ComparandText text = ReadComparandText(argument, environment);
  if (!text.error.empty()) {
    LoadedResult loaded;
    loaded.error = std::move(text.error);
    return loaded;
  }
  LoadedResult loaded = ParseResult(text.text, text.label);
  if (!loaded.error.empty()) loaded.error = text.error_prefix + loaded.error;
  return loaded;
}
