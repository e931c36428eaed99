/*
 * Runs the fleet subcommand. It parses the options, turns every input into host results, and
 * judges those results together only when every input was read without error. ReadInputs expands
 * each folder into its sorted result files and passes each file or @REF to ReadOne. Across all
 * inputs, ReadOne shares one HistoryOnce and one map of (host, run id) pairs, so a run given twice
 * is caught whichever inputs hold it. Errors are gathered instead of stopping at the first, so one
 * call names every bad input. JudgeFleet then runs only when no error was gathered.
 */
#include "cli/fleet_command.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/command_environment.h"
#include "cli/comparand.h"
#include "cli/fleet_text.h"
#include "cli/subcommand_arguments.h"
#include "results/fleet.h"
#include "results/fleet_json.h"
#include "results/fleet_reader.h"

namespace {

// Printed on err after an argument error, below the one-line error message. Its first line is the
// same as the help text's.
constexpr const char* kFleetUsage =
    "Usage: zorvandi-bench fleet [--json] [--expect HOST]... FILE|FOLDER|@REF...\n"
    "Try 'zorvandi-bench fleet --help' for more information.\n";

// Printed on out for --help, with exit status 0. The exit statuses it names are the ones
// RunFleetCommand returns through kExitUsage and kExitSlower.
constexpr const char* kFleetHelp =
    "Usage: zorvandi-bench fleet [--json] [--expect HOST]... FILE|FOLDER|@REF...\n"
    "Judges the results of many hosts together to find the slow ones: one row per\n"
    "host, worst first, with its score (the median of its runs), its spread, its\n"
    "distance from the median of its group (hosts of one CPU model, CPU count, thread\n"
    "count, workload and version) and a verdict: slow, fast, inconclusive (its own\n"
    "run was disturbed) or none. Per-core results are judged core by core as well.\n"
    "FILE is a result written by --json or --save-to, FOLDER stands for its *.json\n"
    "files (hidden ones are left out), @last, @best and @N name a run saved with\n"
    "--save.\n"
    "  --json         print one JSON object instead\n"
    "  --expect HOST  a host that should have a result (its host or Slurm node name);\n"
    "                 those without one are listed as missing\n"
    "A file that is not a result of this workload and format, an empty folder or one\n"
    "run given twice stops the command before it judges anything.\n"
    "Exit status: 0, 4 when some host or core is slow or fast, 2 for bad arguments\n"
    "or input that cannot be read.\n";

// What is wrong with the arguments, in one line, or an empty text.
std::string ArgumentError(const SubcommandArguments& parsed,
                          const std::vector<std::string>& inputs) {
  // Help comes before every other check, so --help with unknown options or no inputs still prints
  // the help. RunFleetCommand tests parsed.help only after this returns an empty text.
  if (parsed.help) return {};
  // Only the first problem found is reported, in this order: a missing --expect value, then the
  // first unknown option, then no inputs.
  if (parsed.value_missing) return "fleet: --expect needs a host name";
  if (!parsed.unknown.empty()) return "fleet: unknown option " + parsed.unknown.front();
  if (inputs.empty()) return "fleet: needs result files, folders of them or @REF";
  return {};
}

// The result files of a folder: its *.json files that are not hidden, in
// name order.
std::vector<std::string> ResultFilesIn(const std::string& folder, std::string& error) {
  std::vector<std::string> files;
  std::error_code code;
  // With the error_code overload, a missing or unreadable folder sets `code` instead of throwing,
  // and the loop body does not run.
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    const std::string name = entry.path().filename().string();
    // Names starting with '.' are skipped, as is anything not ending in .json.
    if (name.front() == '.' || !name.ends_with(".json")) continue;
    files.push_back(entry.path().string());
  }
  // A read error is reported instead of the empty-folder message. Either way, the files found so
  // far are still returned, and the caller reads them before adding this error.
  if (code) {
    error = folder + ": cannot read the folder: " + code.message();
  } else if (files.empty()) {
    error = folder + ": holds no result files (*.json)";
  }
  // Files are sorted by full path. The reading order, and so which of two duplicate runs counts as
  // seen first, then does not depend on the order of directory iteration.
  std::sort(files.begin(), files.end());
  return files;
}

// Anything that is not an existing directory, including a missing path or an @REF, is read as a
// single input. A failing check also counts as not a folder.
bool IsFolder(const std::string& input) {
  std::error_code code;
  return std::filesystem::is_directory(input, code);
}

// Everything ReadInputs gathers: the hosts read without error, and one line per failed input.
// RunFleetCommand judges `hosts` only when `errors` is empty.
struct ReadFleet {
  std::vector<FleetHostInput> hosts;
  std::vector<std::string> errors;  // one line each
};

// Reads one file or @REF and appends to `fleet` either one host or exactly one error. `runs_seen`
// maps each (host name, run id) pair to the input that first held it, and it is shared across all
// inputs.
void ReadOne(const std::string& input, HistoryOnce& history, ReadFleet& fleet,
             std::map<std::pair<std::string, std::string>, std::string>& runs_seen) {
  // FindComparand resolves a path or @REF through the shared `history`. Its error is reported as
  // given, without error_prefix.
  const Comparand text = FindComparand(input, history);
  if (!text.error.empty()) {
    fleet.errors.push_back(text.error);
    return;
  }
  std::string label = text.label;
  // A label that ends in .json loses that suffix: host7.json becomes host7.
  if (label.ends_with(".json")) label.resize(label.size() - 5);
  LoadedFleetHost loaded = ReadFleetHost(text.source, label);
  if (!loaded.error.empty()) {
    fleet.errors.push_back(text.error_prefix + loaded.error);
    return;
  }
  for (const FleetRun& run : loaded.host.runs) {
    // try_emplace keeps the first input for a pair. A later insertion of the same pair fails, and
    // `at` then points to the earlier entry, whose input the error names.
    const auto [at, added] = runs_seen.try_emplace({loaded.host.host, run.id}, input);
    if (!added) {
      // The first duplicate ends the check and the host is not added, so such an input yields
      // exactly one error.
      fleet.errors.push_back(text.error_prefix + "host " + loaded.host.host + "'s run (" + run.id +
                             ") is also in " + at->second + ": one run given twice");
      return;
    }
  }
  fleet.hosts.push_back(std::move(loaded.host));
}

ReadFleet ReadInputs(const std::vector<std::string>& inputs,
                     const CommandEnvironment& environment) {
  ReadFleet fleet;
  // One HistoryOnce is passed to every ReadOne call, so all @REF inputs share it.
  HistoryOnce history(environment);
  std::map<std::pair<std::string, std::string>, std::string> runs_seen;
  for (const std::string& input : inputs) {
    if (!IsFolder(input)) {
      ReadOne(input, history, fleet, runs_seen);
      continue;
    }
    std::string error;
    // A folder's files are read before the folder's own error is appended, so errors keep input
    // order.
    for (const std::string& file : ResultFilesIn(input, error)) {
      ReadOne(file, history, fleet, runs_seen);
    }
    if (!error.empty()) fleet.errors.push_back(error);
  }
  return fleet;
}

}  // namespace

int RunFleetCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& out = *environment.out;
  std::ostream& err = *environment.err;
  CLI::App app;
  bool json = false;
  std::vector<std::string> expected;
  std::vector<std::string> inputs;
  app.add_flag("--json", json);
  AddValueOption(app, "--expect", expected);
  app.add_option("inputs", inputs);
  const SubcommandArguments parsed = ParseSubcommand(app, args);
  // An argument error goes to err together with the usage text, and returns kExitUsage before any
  // input is read.
  if (const std::string error = ArgumentError(parsed, inputs); !error.empty()) {
    err << kMessagePrefix << error << "\n" << kFleetUsage << std::flush;
    return kExitUsage;
  }
  if (parsed.help) {
    out << kFleetHelp << std::flush;
    return 0;
  }
  // Every input is read before anything is judged. Any error prints every collected line and stops
  // the command.
  const ReadFleet fleet = ReadInputs(inputs, environment);
  if (!fleet.errors.empty()) {
    for (const std::string& error : fleet.errors) err << kMessagePrefix << error << "\n";
    // The wording follows the count: with one error the text reads "the input above is".
    err << kMessagePrefix << "fleet: nothing judged: "
        << (fleet.errors.size() == 1 ? "the input above is" : "the inputs above are")
        << " not results this program can judge together\n"
        << std::flush;
    return kExitUsage;
  }
  // `expected` holds the hosts that should have a result. fleet.hosts.size() is passed on as the
  // number of results, because each input that was read adds exactly one host.
  const FleetReport report = JudgeFleet(fleet.hosts, expected);
  out << (json ? FleetJson(report, fleet.hosts.size()) : FleetText(report, fleet.hosts.size()))
      << std::flush;
  // The exit status follows report.AnyFlagged(): kExitSlower when it is true, otherwise 0.
  return report.AnyFlagged() ? kExitSlower : 0;
}
