/*
 * Turns a command-line argument into a result to read. A plain argument is a file path, labelled
 * by its file name. A history reference is resolved through the shared HistoryOnce, and the chosen
 * entry's saved line is read as the result. Every error is prefixed so that it names its argument.
 */
#include "cli/comparand.h"

#include <ostream>

#include "cli/command_environment.h"

Comparand FindComparand(std::string_view argument, HistoryOnce& history_once) {
  Comparand comparand;
  const std::string name(argument);
  if (!IsHistoryReference(argument)) {
    comparand.source.file = std::filesystem::path(name);
    comparand.label = std::filesystem::path(name).filename().string();
    comparand.error_prefix = name + ": ";
    return comparand;
  }
  // When the history cannot be read, Get fills comparand.error, and that text is then prefixed
  // with the argument.
  const History* history = history_once.Get(comparand.error);
  if (history == nullptr) {
    comparand.error = name + ": " + comparand.error;
    return comparand;
  }
  const HistoryPick pick = PickFromHistory(*history, argument);
  if (pick.entry == nullptr) {
    comparand.error = pick.error;
    return comparand;
  }
  std::string label = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
  label += std::to_string(pick.entry->number);
  // When @7 is given as is, the label stays "@7". When @last or @best picks entry 7, the label
  // becomes "@last (@7)".
  if (label != name) label = name + " (" + label + ")";
  comparand.source.text = pick.entry->line;
  comparand.error_prefix = label + " in " + history->file.string() + ": ";
  comparand.label = std::move(label);
  return comparand;
}

LoadedResult LoadComparand(std::string_view argument, HistoryOnce& history) {
  const Comparand comparand = FindComparand(argument, history);
  LoadedResult loaded;
  if (!comparand.error.empty()) {
    loaded.error = comparand.error;
    return loaded;
  }
  loaded = ReadResult(comparand.source, comparand.label);
  // Only the reader's errors get the prefix here; errors from FindComparand already name the
  // argument.
  if (!loaded.error.empty()) loaded.error = comparand.error_prefix + loaded.error;
  return loaded;
}

LoadedResult LoadComparand(std::string_view argument, const CommandEnvironment& environment) {
  HistoryOnce history(environment);
  return LoadComparand(argument, history);
}
