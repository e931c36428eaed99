#include "cli/report_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "cli/command_environment.h"
#include "cli/comparand.h"
#include "cli/html_report.h"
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

struct ReportArguments {
  std::string html;
  std::vector<std::string> names;
};

// The arguments, or one line that says what is wrong with them.
std::string ParseReportArguments(const std::vector<std::string>& args, ReportArguments& parsed) {
  bool only_names = false;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    if (!only_names && arg == "--html") {
      if (!parsed.html.empty()) return "report: --html was given twice";
      if (index + 1 >= args.size() || args[index + 1].empty()) {
        return "report: --html needs a file name for the page";
      }
      parsed.html = args[++index];
    } else if (!only_names && arg.rfind("--html=", 0) == 0) {
      if (!parsed.html.empty()) return "report: --html was given twice";
      parsed.html = arg.substr(7);
      if (parsed.html.empty()) return "report: --html needs a file name for the page";
    } else if (!only_names && arg == "--") {
      only_names = true;
    } else if (!only_names && arg.size() > 1 && arg[0] == '-') {
      return "report: unknown option " + arg;
    } else {
      parsed.names.push_back(arg);
    }
  }
  if (parsed.html.empty()) return "report: needs --html FILE, the page to write";
  if (parsed.names.empty()) return "report: needs a result file, @last, @best, @N or @all";
  return {};
}

// The history, read once for every reference to it.
struct HistorySource {
  const CommandEnvironment& environment;
  std::optional<History> history;
  std::string error;

  const History* Get() {
    if (history || !error.empty()) return history ? &*history : nullptr;
    const HistoryLocation location = HistoryFileOf(environment);
    if (!location.error.empty()) {
      error = location.error;
      return nullptr;
    }
    History read = ReadHistory(location.file);
    if (!read.error.empty()) {
      error = read.error;
      return nullptr;
    }
    PrintWarnings(read, *environment.err);
    history = std::move(read);
    return &*history;
  }
};

// The result `name` names, or why it cannot be read (one line naming it).
std::string LoadReported(const std::string& name, HistorySource& source, ReportedResult& result) {
  if (!IsHistoryReference(name)) {
    result.label = std::filesystem::path(name).filename().string();
    result.loaded = ReadResultRecordFile(name);
    return result.loaded.error.empty() ? std::string() : name + ": " + result.loaded.error;
  }
  const History* history = source.Get();
  if (history == nullptr) return name + ": " + source.error;
  const HistoryPick pick = PickFromHistory(*history, name);
  if (pick.entry == nullptr) return pick.error;
  result.label = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
  result.label += std::to_string(pick.entry->number);
  result.loaded = ParseResultRecord(pick.entry->line);
  if (!result.loaded.error.empty()) {
    return result.label + " in " + history->file.string() + ": " + result.loaded.error;
  }
  return {};
}

}  // namespace

std::string WriteHtmlFile(const std::string& file, std::string_view page) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(page.data(), static_cast<std::streamsize>(page.size()));
  if (out) out.close();
  if (!out) return "cannot write the HTML report " + file + ": " + std::strerror(errno);
  return {};
}

int RunReportCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& err = *environment.err;
  if (!args.empty() && (args.front() == "-h" || args.front() == "--help")) {
    *environment.out << kReportHelp << std::flush;
    return 0;
  }
  ReportArguments arguments;
  if (const std::string error = ParseReportArguments(args, arguments); !error.empty()) {
    err << kMessagePrefix << error << "\n" << kReportUsage << std::flush;
    return kExitUsage;
  }
  HtmlReportInput input;
  HistorySource source{environment, std::nullopt, {}};
  for (const std::string& name : arguments.names) {
    if (name == kWholeHistory) {
      const History* history = source.Get();
      if (history == nullptr) {
        err << kMessagePrefix << name << ": " << source.error << "\n" << std::flush;
        return kExitUsage;
      }
      std::vector<HistoryRun> runs;
      for (const HistoryEntry& entry : history->entries) {
        if (std::optional<HistoryRun> run = ParseHistoryRun(entry.line)) {
          run->number = entry.number;
          runs.push_back(*run);
        }
      }
      input.history = std::move(runs);
      continue;
    }
    ReportedResult result;
    if (const std::string error = LoadReported(name, source, result); !error.empty()) {
      err << kMessagePrefix << error << "\n" << std::flush;
      return kExitUsage;
    }
    input.results.push_back(std::move(result));
  }
  if (const std::string error = WriteHtmlFile(arguments.html, HtmlReport(input)); !error.empty()) {
    err << kMessagePrefix << error << "\n" << std::flush;
    return kExitFailure;
  }
  return 0;
}
