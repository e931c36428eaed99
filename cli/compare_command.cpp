/*
 * Runs `compare`. It parses the options with CLI11, checks them, and loads each named result
 * through one shared HistoryOnce. It prints the comparison as text or JSON, then reports any
 * refusals of unlike settings and writes the optional HTML page. The status is 2 for bad arguments
 * or an unreadable result and 1 when the page cannot be written. Otherwise it is 6 when any pair
 * was not comparable, else 0.
 */
#include "cli/compare_command.h"

#include <map>
#include <ostream>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_environment.h"
#include "cli/comparand.h"
#include "cli/comparison_text.h"
#include "cli/html_report.h"
#include "cli/subcommand_arguments.h"
#include "results/comparison_reader.h"
#include "results/result_json.h"

namespace {

// The short usage shown after an argument error; the full text is kCompareHelp.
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

// Results of unlike settings are not compared: each refusal on stderr as
// well, and exit status 6. A disturbed result is compared as "could not
// judge" and leaves the status 0.
int RefusedStatus(const std::vector<ComparedResult>& results, std::ostream& err) {
  int status = 0;
  // Each result from the second on is judged against the first. Every not-comparable pair gets its
  // own line, but the status is 6 however many there are.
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
  // An empty name means --html was not given, so no page is written and the status is 0.
  if (html.empty()) return 0;
  const std::string failure = WriteHtmlFile(html, HtmlComparisonReport(results));
  if (failure.empty()) return 0;
  err << kMessagePrefix << failure << "\n" << std::flush;
  return kExitFailure;
}

// What is wrong with the arguments, in one line, or an empty text.
std::string ArgumentError(const SubcommandArguments& parsed, const std::vector<std::string>& html,
                          const std::vector<std::string>& names) {
  // Asking for help skips every other check, so --help works even with too few names.
  if (parsed.help) return {};
  // An --html given more than once leaves more than one element in `html`, and that is refused
  // like a missing value.
  if (parsed.value_missing || html.size() > 1) {
    return "compare: --html needs one file name for the page";
  }
  if (!parsed.unknown.empty()) return "compare: unknown option " + parsed.unknown.front();
  if (names.size() < 2) return "compare: needs two or more results";
  return {};
}

// The results the names name, each labelled; empty, after a line on `err`
// that says why, when one cannot be read.
std::vector<ComparedResult> LoadResults(const std::vector<std::string>& names,
                                        const CommandEnvironment& environment, std::ostream& err) {
  std::vector<ComparedResult> results;
  // One HistoryOnce serves all names, so the history's skipped-line warnings are shown once even
  // when several @ references are given.
  HistoryOnce history(environment);
  for (const std::string& name : names) {
    LoadedResult loaded = LoadComparand(name, history);
    if (!loaded.error.empty()) {
      err << kMessagePrefix << loaded.error << "\n" << std::flush;
      // The first unreadable result stops the load; the empty vector tells the caller to exit with
      // status 2.
      return {};
    }
    results.push_back(std::move(loaded.result));
  }
  // Files of one name in different folders (host1/result.json, host2/...)
  // are told apart by the names as given.
  std::map<std::string, int> uses;
  for (const ComparedResult& result : results) ++uses[result.label];
  for (std::size_t index = 0; index < results.size(); ++index) {
    // Example: host1/result.json and host2/result.json both get the label "result.json", so each
    // is relabelled with its argument as given. History labels stay as they are even when they
    // repeat.
    if (uses[results[index].label] > 1 && !IsHistoryReference(names[index])) {
      results[index].label = names[index];
    }
  }
  return results;
}

}  // namespace

int RunCompareCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& out = *environment.out;
  std::ostream& err = *environment.err;
  CLI::App app;
  bool json = false;
  std::vector<std::string> html;
  std::vector<std::string> names;
  app.add_flag("--json", json);
  AddValueOption(app, "--html", html);
  app.add_option("names", names);
  const SubcommandArguments parsed = ParseSubcommand(app, args);
  if (const std::string error = ArgumentError(parsed, html, names); !error.empty()) {
    err << kMessagePrefix << error << "\n" << CompareUsage() << std::flush;
    return kExitUsage;
  }
  // This is checked after ArgumentError, so help goes to `out` with status 0 while errors go to
  // `err` with status 2.
  if (parsed.help) {
    out << kCompareHelp << std::flush;
    return 0;
  }
  const std::vector<ComparedResult> results = LoadResults(names, environment, err);
  if (results.empty()) return kExitUsage;
  // The comparison is printed before refusals and the page, so it appears even when the status
  // ends up 1 or 6.
  out << (json ? ComparisonJson(results) : ComparisonText(results)) << std::flush;
  const int refused = RefusedStatus(results, err);
  const int page = WriteComparisonPage(html.empty() ? std::string() : html.front(), results, err);
  // A page failure (1) outranks a refusal (6).
  return page != 0 ? page : refused;
}
