#include "cli/run_command.h"

#include <unistd.h>

#include <iostream>
#include <optional>
#include <random>
#include <system_error>

#include "cli/comparand.h"
#include "cli/comparison_text.h"
#include "cli/html_report.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/per_core_table.h"
#include "cli/progress.h"
#include "cli/saved_history.h"
#include "cli/text_report.h"
#include "measure/cpu_affinity.h"
#include "measure/run_series.h"
#include "measure/system_info.h"
#include "results/comparison_reader.h"
#include "results/history.h"
#include "results/machine_facts.h"
#include "results/record_reader.h"
#include "results/result_folder.h"
#include "results/result_json.h"

namespace {

// Back to the start of the line, and clear it to its end.
constexpr const char* kReturn = "\r";
constexpr const char* kClearToEnd = "\x1b[K";

// A step that ended the command early, with its exit status.
struct Stop {
  int status = 0;
};

// The baseline, read before the run so that a bad one costs no run.
std::optional<ComparedResult> LoadBaseline(const BenchOptions& options,
                                           const CommandEnvironment& environment,
                                           std::optional<Stop>& stop) {
  if (options.baseline.empty()) return std::nullopt;
  LoadedResult loaded = LoadComparand(options.baseline, environment);
  if (!loaded.error.empty()) {
    *environment.err << kMessagePrefix << loaded.error << "\n" << std::flush;
    stop = Stop{kExitUsage};
    return std::nullopt;
  }
  return std::move(loaded.result);
}

// The CPUs to pin to: --per-core pins its one thread to each CPU in turn;
// threads of --threads N (N > 1) go one to a CPU unless --no-pin. One thread
// alone is left to the scheduler.
std::vector<int32_t> ChooseCpus(const BenchOptions& options, std::ostream& err,
                                std::optional<Stop>& stop) {
  if (!options.per_core && (options.threads <= 1 || options.no_pin)) return {};
  const AllowedCpus cpus = AllowedCpusOfThisThread();
  if (!cpus.error.empty() || cpus.cpus.empty()) {
    const std::string why = cpus.error.empty() ? "no CPU is allowed" : cpus.error;
    if (options.per_core) {
      err << kMessagePrefix << why << "\n" << std::flush;
      stop = Stop{kExitFailure};
      return {};
    }
    err << kMessagePrefix << "warning: " << why << "; the threads run unpinned\n";
  }
  return cpus.cpus;
}

RunConfig ConfigFor(const BenchOptions& options, const CommandEnvironment& environment) {
  RunConfig config;
  config.threads = options.threads;
  config.seconds = options.seconds;
  config.seed = options.seed;
  config.verify = options.verify;
  config.uptime_ms = environment.uptime_ms;
  config.round_hook = environment.round_hook;
  config.stop = environment.stop;
  return config;
}

void WarnAboutTheMachine(const CommandEnvironment& environment) {
  std::ostream& err = *environment.err;
  for (const std::string& warning : EnvironmentWarnings(environment.root)) {
    err << kMessagePrefix << "warning: " << warning << "\n";
  }
  err << std::flush;
}

// Options that have no effect in this combination, before the run.
void WarnAboutTheOptions(const ParseOutcome& parsed, std::ostream& err) {
  for (const std::string& warning : parsed.warnings) {
    err << kMessagePrefix << "warning: " << warning << "\n";
  }
  err << std::flush;
}

void WarnAboutPinning(const SeriesResult& series, std::ostream& err) {
  for (const RunRecord& run : series.runs) {
    for (const ThreadResult& thread : run.result.threads) {
      if (!thread.pin_error.empty()) {
        err << kMessagePrefix << "warning: " << thread.pin_error << "; the thread ran unpinned\n";
      }
    }
  }
}

// When the runs start, and where: the host as the environment knows it.
void NoteWhereAndWhen(const CommandEnvironment& environment, ResultRecord& record) {
  record.started_at = environment.now != nullptr ? environment.now() : std::time(nullptr);
  record.host = environment.host;
}

// Runs the rounds (each CPU in turn with --per-core) with a live progress
// line on a terminal, and returns their record.
// From the start of the rounds a first SIGINT or SIGTERM stops them and a
// second one ends the program (`handlers`, kept until the report is out).
ResultRecord Run(const BenchOptions& options, const CommandEnvironment& environment,
                 std::optional<InterruptHandlers>& handlers, std::optional<Stop>& stop) {
  std::ostream& err = *environment.err;
  RunConfig config = ConfigFor(options, environment);
  const std::vector<int32_t> allowed = ChooseCpus(options, err, stop);
  if (stop) return {};
  if (!options.per_core) config.cpus = allowed;
  WarnAboutTheMachine(environment);
  ProgressLine progress_line(options.seconds);
  if (environment.err_is_terminal) {
    config.progress = [&](int64_t rounds, double elapsed_ms) {
      err << kReturn << progress_line.Update(rounds, elapsed_ms) << kClearToEnd << std::flush;
    };
  }
  ResultRecord record = RecordOfRuns(options, {});
  NoteWhereAndWhen(environment, record);
  if (environment.handle_signals) handlers.emplace();
  try {
    if (options.per_core) {
      CoreRuns core_runs = RunPerCore(config, options.runs, allowed, environment.root);
      record.series = std::move(core_runs.all);
      record.per_core = std::move(core_runs.scores);
    } else {
      record.series = RunSeries(config, options.runs, environment.root);
    }
  } catch (const std::system_error& error) {
    err << kMessagePrefix << "cannot start the round threads: " << error.what() << "\n"
        << std::flush;
    stop = Stop{kExitFailure};
    return record;
  }
  if (environment.err_is_terminal) err << kReturn << kClearToEnd << std::flush;
  WarnAboutPinning(record.series, err);
  record.facts = MachineFactsOf(environment.root, environment.online_cpus);
  record.platform = MachinePlatformOf(environment.root);
  record.ComputeFigures();
  return record;
}

// Appends the record to the history; returns why it was not saved, or an
// empty text. A run cut short claims no score and is not saved.
std::string Save(const BenchOptions& options, const ResultRecord& record,
                 const CommandEnvironment& environment) {
  if (!options.save || record.Interrupted()) return {};
  const HistoryLocation location = HistoryFileOf(environment);
  if (!location.error.empty()) return location.error;
  const std::time_t now = environment.now != nullptr ? environment.now() : std::time(nullptr);
  return AppendHistoryLine(location.file, HistoryLine(record, now));
}

// With --save-to, writes the result's JSON (as --json prints it) to a new
// file in the folder and says where on `err`; returns why it was not saved,
// or an empty text. A run cut short claims no score and is not saved.
std::string SaveToFolder(const BenchOptions& options, const ResultRecord& record,
                         const std::vector<ComparedResult>& comparison,
                         const CommandEnvironment& environment) {
  if (options.save_to.empty() || record.Interrupted()) return {};
  std::random_device device;
  const uint64_t suffix = (uint64_t{device()} << 32) | device();
  const std::string name =
      ResultFileName(record.host, record.started_at.value_or(0), getpid(), suffix);
  const SavedResultFile saved =
      SaveResultInFolder(options.save_to, name, ResultJson(record, comparison));
  if (saved.error.empty()) {
    *environment.err << kMessagePrefix << "saved the result to " << saved.file.string() << "\n"
                     << std::flush;
  }
  return saved.error;
}

// The baseline and this run, for a run that has a score; empty otherwise.
std::vector<ComparedResult> CompareWithBaseline(const std::optional<ComparedResult>& baseline,
                                                const ResultRecord& record) {
  if (!baseline || record.Interrupted()) return {};
  return {*baseline, ComparedOf(record, "this run")};
}

std::string Report(const BenchOptions& options, const ResultRecord& record,
                   const std::vector<ComparedResult>& comparison) {
  if (options.json) return ResultJson(record, comparison);
  std::string report = TextReport(record);
  // Appended piece by piece, not "\n" + ...: GCC 12 warns wrongly on that.
  if (options.per_core) {
    report += '\n';
    report += PerCoreTable(record.per_core);
  }
  if (!comparison.empty()) {
    report += '\n';
    report += ComparisonText(comparison);
  }
  return report;
}

// The report goes out whole: a signal that comes while it is written takes
// effect after it, with the default action the handlers left.
void PrintReport(const std::string& report, const CommandEnvironment& environment,
                 std::optional<InterruptHandlers>& handlers) {
  std::optional<SignalsHeld> held;
  if (environment.handle_signals) held.emplace();
  *environment.out << report << std::flush;
  handlers.reset();
}

// With --html, the run's page (and its comparison with the baseline);
// returns why it was not written, also said on `err`, or an empty text.
std::string WriteRunPage(const BenchOptions& options, const ResultRecord& record,
                         const std::vector<ComparedResult>& comparison,
                         const CommandEnvironment& environment) {
  if (options.html.empty()) return {};
  HtmlReportInput input;
  input.results.push_back({"this run", LoadedRecord{record, "command", {}, {}}});
  input.comparison = comparison;
  std::string failure = WriteHtmlFile(options.html, HtmlReport(input));
  if (!failure.empty()) *environment.err << kMessagePrefix << failure << "\n" << std::flush;
  return failure;
}

// A signal, then a failed verification, then a slower run or one that
// could not be judged against the baseline, then a result not saved.
int ExitStatus(const BenchOptions& options, const ResultRecord& record,
               const std::vector<ComparedResult>& comparison, const std::string& save_failure,
               const std::string& page_failure) {
  if (const int status = ExitStatusFor(options, record.series); status != 0) return status;
  if (comparison.size() == 2) {
    if (const int status = BaselineExitStatus(CompareResults(comparison[0], comparison[1]).verdict);
        status != 0) {
      return status;
    }
  }
  if (!save_failure.empty()) return kExitNotSaved;
  if (!page_failure.empty()) return kExitFailure;
  return 0;
}

// Help, version or a bad argument; nothing for a run.
std::optional<int> AnswerWithoutRun(const ParseOutcome& parsed,
                                    const CommandEnvironment& environment) {
  switch (parsed.action) {
    case ParseAction::kHelp:
    case ParseAction::kVersion:
      *environment.out << parsed.text << std::flush;
      return 0;
    case ParseAction::kError:
      *environment.err << parsed.text << UsageText() << std::flush;
      return kExitUsage;
    case ParseAction::kRun:
      break;
  }
  return std::nullopt;
}

}  // namespace

int ExitStatusFor(const BenchOptions& options, const RunResult& result) {
  return options.verify && result.FailedRounds() > 0 ? kExitVerifyFailed : 0;
}

int ExitStatusFor(const BenchOptions& options, const SeriesResult& series) {
  if (series.Interrupted()) return ExitStatusForSignal(series.stop_signal);
  for (const RunRecord& run : series.runs) {
    if (const int status = ExitStatusFor(options, run.result); status != 0) return status;
  }
  return 0;
}

int RunBenchmarkCommand(const std::vector<std::string>& args,
                        const CommandEnvironment& environment) {
  const ParseOutcome parsed = ParseCommandLine(args, environment.online_cpus);
  if (const std::optional<int> status = AnswerWithoutRun(parsed, environment)) return *status;
  WarnAboutTheOptions(parsed, *environment.err);
  const BenchOptions& options = parsed.options;

  std::optional<Stop> stop;
  const std::optional<ComparedResult> baseline = LoadBaseline(options, environment, stop);
  if (stop) return stop->status;
  std::optional<InterruptHandlers> handlers;
  const ResultRecord record = Run(options, environment, handlers, stop);
  if (stop) return stop->status;
  const std::vector<ComparedResult> comparison = CompareWithBaseline(baseline, record);
  // Saved before the report is printed, so that a signal while printing
  // cannot lose it; the warning comes after the report.
  const std::string save_failure = Save(options, record, environment);
  const std::string save_to_failure = SaveToFolder(options, record, comparison, environment);
  PrintReport(Report(options, record, comparison), environment, handlers);
  if (!save_failure.empty()) {
    *environment.err << kMessagePrefix << "warning: the result was not saved: " << save_failure
                     << "\n"
                     << std::flush;
  }
  if (!save_to_failure.empty()) {
    *environment.err << kMessagePrefix << "the result was not saved: " << save_to_failure << "\n"
                     << std::flush;
  }
  const std::string page_failure = WriteRunPage(options, record, comparison, environment);
  return ExitStatus(options, record, comparison,
                    save_failure.empty() ? save_to_failure : save_failure, page_failure);
}
