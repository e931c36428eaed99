#include "cli/compare_command.h"

#include <map>
#include <ostream>
#include <vector>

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
    "stage times, a verdict for each (faster, slower, same within noise, could not\n"
    "judge when a result was disturbed, not comparable for unlike settings) and a\n"
    "bar chart of the scores. FILE is a result written by zorvandi-bench --json;\n"
    "@last, @best and @N name a run saved with --save (see zorvandi-bench history).\n"
    "  --json       print one JSON object instead\n"
    "  --html FILE  also write the comparison as one HTML page to FILE\n"
    "Exit status: 0, 1 when the HTML page cannot be written, 2 for bad arguments or a\n"
    "result that cannot be read, 6 when results of unlike settings (threads, per\n"
    "core) were not compared.\n";

constexpr const char* kHistoryHelp =
    "Usage: zorvandi-bench history\n"
    "Lists the results saved with zorvandi-bench --save and by the window's runs\n"
    "($XDG_DATA_HOME/zorvandi/results.jsonl, by default\n"
    "~/.local/share/zorvandi/results.jsonl): number, date, source (command or\n"
    "window), options, score (\"interrupted\" for a window closed during its run)\n"
    "and health, and a sparkline of the scores. A damaged line is listed where it\n"
    "is, marked damaged, without a number: @N counts saved runs only.\n";

// Results of unlike settings are not compared: each refusal on stderr as
// well, and exit status 6. A disturbed result is compared as "could not
// judge" and leaves the status 0.
int RefusedStatus(const std::vector<ComparedResult>& results, std::ostream& err) {
  int status = 0;
  for (std::size_t index = 1; index < results.size(); ++index) {
    const Verdict verdict = CompareResults(results.front(), results[index]).verdict;
    if (verdict.judgement != Judgement::kNotComparable) continue;
    err << kMessagePrefix << "not comparable: " << verdict.why << "\n";
    status = kExitNotJudged;
  }
  err << std::flush;
  return status;
}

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
  HistoryOnce history(environment);
  for (const std::string& name : names) {
    LoadedResult loaded = LoadComparand(name, history);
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
  const int refused = RefusedStatus(results, err);
  const int page = WriteComparisonPage(html, results, err);
  return page != 0 ? page : refused;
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
