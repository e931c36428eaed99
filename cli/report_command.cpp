/*
 * Runs the `report` subcommand: it reads --html and the result names with CLI11, checks them,
 * loads each named result and writes one HTML page from them. A name is a file written by --json,
 * a history reference such as @last, @best or @N, or @all for every history entry. One HistoryOnce
 * serves every name that refers to the history. Names are handled in order, and the first one that
 * cannot be read stops the command with kExitUsage before any page is written. A page that cannot
 * be written gives kExitFailure, and help or success gives 0.
 */
#include "cli/report_command.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/command_environment.h"
#include "cli/html_report.h"
#include "cli/saved_history.h"
#include "cli/subcommand_arguments.h"
#include "results/history.h"
#include "results/result_file.h"

namespace {

constexpr const char* kReportUsage =
    "Usage: zorvandi-bench report --html FILE FILE|@last|@best|@N|@all...\n"
    "Try 'zorvandi-bench report --help' for more information.\n";

constexpr const char* kReportHelp =
    "Usage: zorvandi-bench report --html FILE FILE|@last|@best|@N|@all...\n"
    "Writes one self-contained HTML page (no script, nothing fetched) of results: a\n"
    "result file written by --json, a run saved with --save (@last, @best, @N) or the\n"
    "whole history (@all). One result shows its rate over each run, its round times,\n"
    "its health, its runs or CPUs, the system facts and the options; two or more are\n"
    "also compared, each against the first; @all draws the score over time.\n"
    "  --html FILE  the page to write\n"
    "Exit status: 0, 1 when the page cannot be written, 2 for bad arguments or a\n"
    "result that cannot be read.\n";

constexpr std::string_view kWholeHistory = "@all";

// What is wrong with the arguments, in one line, or an empty text.
std::string ArgumentError(const SubcommandArguments& parsed, const std::vector<std::string>& html,
                          const std::vector<std::string>& names) {
  // Checks run in this order and the first failure is reported. Every --html value is collected,
  // so more than one value means the option was repeated.
  if (parsed.value_missing) return "report: --html needs a file name for the page";
  if (html.size() > 1) return "report: --html was given twice";
  if (!parsed.unknown.empty()) return "report: unknown option " + parsed.unknown.front();
  if (html.empty()) return "report: needs --html FILE, the page to write";
  if (html.front().empty()) return "report: --html needs a file name for the page";
  if (names.empty()) return "report: needs a result file, @last, @best, @N or @all";
  return {};
}

// The result `name` names, or why it cannot be read (one line naming it).
std::string LoadReported(const std::string& name, HistoryOnce& history_once,
                         ReportedResult& result) {
  // A name that is not a history reference is read as a result file, and its label is the file
  // name without its folder.
  if (!IsHistoryReference(name)) {
    result.label = std::filesystem::path(name).filename().string();
    result.loaded = ReadResultRecordFile(name);
    return result.loaded.error.empty() ? std::string() : name + ": " + result.loaded.error;
  }
  std::string error;
  const History* history = history_once.Get(error);
  // The history's own error is prefixed with the reference that needed it.
  if (history == nullptr) return name + ": " + error;
  const HistoryPick pick = PickFromHistory(*history, name);
  // The pick's error is returned as it stands, with no name prefix added here.
  if (pick.entry == nullptr) return pick.error;
  result.label = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
  result.label += std::to_string(pick.entry->number);
  result.loaded = ParseResultRecord(pick.entry->line);
  // A history line that does not parse is named by its @ label and the history file it came from.
  if (!result.loaded.error.empty()) {
    return result.label + " in " + history->file.string() + ": " + result.loaded.error;
  }
  return {};
}

}  // namespace

int RunReportCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& err = *environment.err;
  CLI::App app;
  std::vector<std::string> html;
  std::vector<std::string> names;
  AddValueOption(app, "--html", html);
  app.add_option("names", names);
  const SubcommandArguments parsed = ParseSubcommand(app, args);
  if (parsed.help) {
    *environment.out << kReportHelp << std::flush;
    return 0;
  }
  if (const std::string error = ArgumentError(parsed, html, names); !error.empty()) {
    err << kMessagePrefix << error << "\n" << kReportUsage << std::flush;
    return kExitUsage;
  }
  HtmlReportInput input;
  HistoryOnce history_once(environment);
  // Results keep the order of the arguments, and each load error ends the command at once.
  for (const std::string& name : names) {
    std::string error;
    if (name != kWholeHistory) {
      ReportedResult result;
      error = LoadReported(name, history_once, result);
      input.results.push_back(std::move(result));
    } else if (const History* history = history_once.Get(error)) {
      input.history = history->entries;
    } else {
      error = name + ": " + error;
    }
    if (!error.empty()) {
      err << kMessagePrefix << error << "\n" << std::flush;
      return kExitUsage;
    }
  }
  // A page that cannot be written is an output failure, exit 1, not an argument error.
  if (const std::string error = WriteHtmlFile(html.front(), HtmlReport(input)); !error.empty()) {
    err << kMessagePrefix << error << "\n" << std::flush;
    return kExitFailure;
  }
  return 0;
}
