/*
 * Runs the history subcommand: it answers --help, rejects any argument, finds the history file
 * from the environment, reads it and prints its listing. Each failure prints one line on err and
 * returns kExitUsage. Warnings from reading go to err, and are flushed there before the listing is
 * written to out.
 */
#include "cli/history_command.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/command_environment.h"
#include "cli/history_listing.h"
#include "cli/saved_history.h"
#include "cli/subcommand_arguments.h"

namespace {

constexpr const char* kHistoryHelp =
    "Usage: zorvandi-bench history\n"
    "Lists the results saved with zorvandi-bench --save and by the window's runs\n"
    "($XDG_DATA_HOME/zorvandi/results.jsonl, by default\n"
    "~/.local/share/zorvandi/results.jsonl): number, date, source (command or\n"
    "window), options, score (\"interrupted\" for a window closed during its run)\n"
    "and health, and a sparkline of the scores. A damaged line is listed where it\n"
    "is, marked damaged, without a number: @N counts saved runs only.\n";

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& out = *environment.out;
  std::ostream& err = *environment.err;
  CLI::App app;
  // Help is checked before the argument count, so --help is answered instead of being rejected as
  // an argument.
  if (ParseSubcommand(app, args).help) {
    out << kHistoryHelp << std::flush;
    return 0;
  }
  if (!args.empty()) {
    // Only the first argument is named in the message.
    err << kMessagePrefix << "history: takes no arguments, not " << args.front() << "\n"
        << "Usage: zorvandi-bench history\n"
        << std::flush;
    return kExitUsage;
  }
  // A history location that cannot be worked out stops the command before any file is read.
  const HistoryLocation location = HistoryFileOf(environment);
  if (!location.error.empty()) {
    err << kMessagePrefix << location.error << "\n" << std::flush;
    return kExitUsage;
  }
  const History history = ReadHistory(location.file);
  if (!history.error.empty()) {
    err << kMessagePrefix << history.error << "\n" << std::flush;
    return kExitUsage;
  }
  // Warnings from a history that was read are printed but do not change the exit status.
  PrintWarnings(history, err);
  err << std::flush;
  out << HistoryListing(history) << std::flush;
  return 0;
}
