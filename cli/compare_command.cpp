#include "cli/compare_command.h"

#include <map>
#include <ostream>

#include "cli/command_environment.h"
#include "cli/comparand.h"
#include "cli/comparison_text.h"
#include "cli/history_listing.h"
#include "cli/html_report.h"
#include "cli/report_command.h"
#include "results/result_json.h"

namespace {

std::string CompareUsage() {
  return "Usage: zorvandi-bench compare [--json] [--html FILE] FILE|@REF FILE|@REF...\n"
         "Try 'zorvandi-bench --help' for more information.\n";
}

constexpr const char* kCompareHelp =
    "Usage: zorvandi-bench compare [--json] [--html FILE] FILE|@REF FILE|@REF...\n"
    "Compares two or more results, each against the first: a table of the results, the\n"
    "stage times, a verdict for each (faster, slower or same within noise) and a bar\n"
    "chart of the scores. FILE is a result written by zorvandi-bench --json; @last,\n"
    "@best and @N name a run saved with --save (see zorvandi-bench history).\n"
    "  --json       print one JSON object instead\n"
    "  --html FILE  also write the comparison as one HTML page to FILE\n"
    "Exit status: 0, 1 when the HTML page cannot be written, or 2 for bad arguments or\n"
    "a result that cannot be read.\n";

constexpr const char* kHistoryHelp =
    "Usage: zorvandi-bench history\n"
    "Lists the results saved with zorvandi-bench --save ($XDG_DATA_HOME/zorvandi/\n"
    "results.jsonl, by default ~/.local/share/zorvandi/results.jsonl): number, date,\n"
    "options, score and health, and a sparkline of the scores.\n";

// With --html, the comparison's page; its exit status.
int WriteComparisonPage(const std::string& html, const std::vector<ComparedResult>& results,
                        std::ostream& err) {
  if (html.empty()) return 0;
  const std::string failure = WriteHtmlFile(html, HtmlComparisonReport(results));
  if (failure.empty()) return 0;
  err << kMessagePrefix << failure << "\n" << std::flush;
  return kExitFailure;
}

}  // namespace

int RunCompareCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& out = *environment.out;
  std::ostream& err = *environment.err;
  bool json = false;
  bool only_names = false;
  std::string html;
  std::vector<std::string> names;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    if (!only_names && (arg == "-h" || arg == "--help")) {
      out << kCompareHelp << std::flush;
      return 0;
    }
    if (!only_names && arg == "--json") {
      json = true;
    } else if (!only_names && arg == "--html") {
      if (index + 1 >= args.size() || !html.empty()) {
        err << kMessagePrefix << "compare: --html needs one file name for the page\n"
            << CompareUsage() << std::flush;
        return kExitUsage;
      }
      html = args[++index];
    } else if (!only_names && arg == "--") {
      only_names = true;
    } else if (!only_names && arg.size() > 1 && arg[0] == '-') {
      err << kMessagePrefix << "compare: unknown option " << arg << "\n"
          << CompareUsage() << std::flush;
      return kExitUsage;
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() < 2) {
    err << kMessagePrefix << "compare: needs two or more results\n" << CompareUsage() << std::flush;
    return kExitUsage;
  }

  std::vector<ComparedResult> results;
  for (const std::string& name : names) {
    LoadedResult loaded = LoadComparand(name, environment);
    if (!loaded.error.empty()) {
      err << kMessagePrefix << loaded.error << "\n" << std::flush;
      return kExitUsage;
    }
    results.push_back(std::move(loaded.result));
  }
  // Files of one name in different folders (host1/result.json, host2/...)
  // are told apart by the names as given.
  std::map<std::string, int> uses;
  for (const ComparedResult& result : results) ++uses[result.label];
  for (std::size_t index = 0; index < results.size(); ++index) {
    if (uses[results[index].label] > 1 && !IsHistoryReference(names[index])) {
      results[index].label = names[index];
    }
  }
  out << (json ? ComparisonJson(results) : ComparisonText(results)) << std::flush;
  return WriteComparisonPage(html, results, err);
}

int RunHistoryCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& out = *environment.out;
  std::ostream& err = *environment.err;
  if (!args.empty()) {
    if (args.front() == "-h" || args.front() == "--help") {
      out << kHistoryHelp << std::flush;
      return 0;
    }
    err << kMessagePrefix << "history: takes no arguments, not " << args.front() << "\n"
        << "Usage: zorvandi-bench history\n"
        << std::flush;
    return kExitUsage;
  }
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
  PrintWarnings(history, err);
  err << std::flush;
  out << HistoryListing(history) << std::flush;
  return 0;
}
