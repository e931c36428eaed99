#include "cli/bench_command.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <system_error>

#include "cli/compare_command.h"
#include "cli/comparison.h"
#include "cli/cpu_affinity.h"
#include "cli/history.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/run_series.h"
#include "cli/system_info.h"

namespace {

constexpr const char* kPrefix = "zorvandi-bench: ";
// Back to the start of the line, and clear it to its end.
constexpr const char* kReturn = "\r";
constexpr const char* kClearToEnd = "\x1b[K";

std::optional<std::string> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::time_t SystemNow() { return std::time(nullptr); }

// The CPUs the per-core runs went to, with the series of each.
struct CoreRuns {
  std::vector<int32_t> cpus;
  SeriesResult all;  // every run of every CPU, in order
  std::vector<CoreScore> scores;
};

// A one-thread series pinned to each CPU in turn; stops after a series that
// a signal cut short.
CoreRuns RunPerCore(RunConfig config, int32_t runs, const std::vector<int32_t>& cpus,
                    const std::filesystem::path& root) {
  CoreRuns core_runs;
  core_runs.all.runs_requested = runs;
  config.threads = 1;
  for (const int32_t cpu : cpus) {
    config.cpus = {cpu};
    SeriesResult series = RunSeries(config, runs, root);
    core_runs.cpus.push_back(cpu);
    const std::optional<ScoreSpread> spread = SpreadOf(series.Scores());
    for (RunRecord& run : series.runs) core_runs.all.runs.push_back(std::move(run));
    if (series.Interrupted()) {
      core_runs.all.stop_signal = series.stop_signal;
      break;
    }
    core_runs.scores.push_back(CoreScore{cpu, spread ? spread->median : 0.0});
  }
  return core_runs;
}

// The per-core list of the JSON object.
nlohmann::ordered_json PerCoreJson(const CoreRuns& core_runs, int32_t runs) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t index = 0; index < core_runs.scores.size(); ++index) {
    nlohmann::ordered_json core;
    core["cpu"] = core_runs.scores[index].cpu;
    core["score"] = core_runs.scores[index].score;
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    for (int32_t run = 0; run < runs; ++run) numbers.push_back(index * runs + run + 1);
    core["runs"] = numbers;  // the numbers of its runs in "runs"
    list.push_back(core);
  }
  return list;
}

}  // namespace

CommandEnvironment ProcessEnvironment() {
  CommandEnvironment environment;
  environment.out = &std::cout;
  environment.err = &std::cerr;
  environment.err_is_terminal = isatty(STDERR_FILENO) == 1;
  environment.online_cpus = OnlineCpuCount();
  environment.stop = &StopSignal();
  environment.handle_signals = true;
  environment.xdg_data_home = EnvironmentText("XDG_DATA_HOME");
  environment.home = EnvironmentText("HOME");
  environment.now = &SystemNow;
  return environment;
}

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

int RunBenchCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  std::ostream& out = *environment.out;
  std::ostream& err = *environment.err;

  if (!args.empty() && args.front() == "compare") {
    return RunCompareCommand({args.begin() + 1, args.end()}, environment);
  }
  if (!args.empty() && args.front() == "history") {
    return RunHistoryCommand({args.begin() + 1, args.end()}, environment);
  }

  const ParseOutcome parsed = ParseCommandLine(args, environment.online_cpus);
  switch (parsed.action) {
    case ParseAction::kHelp:
    case ParseAction::kVersion:
      out << parsed.text << std::flush;
      return 0;
    case ParseAction::kError:
      err << parsed.text << UsageText() << std::flush;
      return kExitUsage;
    case ParseAction::kRun:
      break;
  }
  const BenchOptions& options = parsed.options;

  // The baseline is read before the run, so that a bad one costs no run.
  std::optional<ComparedResult> baseline;
  if (!options.baseline.empty()) {
    LoadedResult loaded = LoadComparand(options.baseline, environment);
    if (!loaded.error.empty()) {
      err << kPrefix << loaded.error << "\n" << std::flush;
      return kExitUsage;
    }
    baseline = std::move(loaded.result);
  }

  RunConfig config;
  config.threads = options.threads;
  config.seconds = options.seconds;
  config.seed = options.seed;
  config.verify = options.verify;
  config.uptime_ms = environment.uptime_ms;
  config.round_hook = environment.round_hook;
  config.stop = environment.stop;

  // Pinning: --per-core pins its one thread to each CPU in turn; threads of
  // --threads N (N > 1) go one to a CPU unless --no-pin. One thread alone
  // is left to the scheduler.
  std::vector<int32_t> allowed;
  if (options.per_core || (options.threads > 1 && !options.no_pin)) {
    const AllowedCpus cpus = AllowedCpusOfThisThread();
    if (!cpus.error.empty() || cpus.cpus.empty()) {
      const std::string why = cpus.error.empty() ? "no CPU is allowed" : cpus.error;
      if (options.per_core) {
        err << kPrefix << why << "\n" << std::flush;
        return kExitFailure;
      }
      err << kPrefix << "warning: " << why << "; the threads run unpinned\n";
    }
    allowed = cpus.cpus;
    if (!options.per_core) config.cpus = allowed;
  }

  for (const std::string& warning : EnvironmentWarnings(environment.root)) {
    err << kPrefix << "warning: " << warning << "\n";
  }
  err << std::flush;

  ProgressLine progress_line(options.seconds);
  if (environment.err_is_terminal) {
    config.progress = [&](int64_t rounds, double elapsed_ms) {
      err << kReturn << progress_line.Update(rounds, elapsed_ms) << kClearToEnd << std::flush;
    };
  }

  // From here a first SIGINT or SIGTERM stops the rounds and a second one
  // ends the program.
  std::optional<InterruptHandlers> handlers;
  if (environment.handle_signals) handlers.emplace();
  SeriesResult series;
  CoreRuns core_runs;
  try {
    if (options.per_core) {
      core_runs = RunPerCore(config, options.runs, allowed, environment.root);
      series = core_runs.all;
    } else {
      series = RunSeries(config, options.runs, environment.root);
    }
  } catch (const std::system_error& error) {
    err << kPrefix << "cannot start the round threads: " << error.what() << "\n" << std::flush;
    return kExitFailure;
  }
  if (environment.err_is_terminal) err << kReturn << kClearToEnd << std::flush;
  for (const RunRecord& run : series.runs) {
    for (const ThreadResult& thread : run.result.threads) {
      if (!thread.pin_error.empty()) {
        err << kPrefix << "warning: " << thread.pin_error << "; the thread ran unpinned\n";
      }
    }
  }

  const MachineFacts facts{ProgramVersion(), ZlibVersionText(), CompilerText(),
                           CpuModel(environment.root), environment.online_cpus};
  // The JSON object is made whenever something reads it: --json, --save and
  // --baseline.
  std::string json_report;
  if (options.json || options.save || baseline) {
    json_report = JsonReport(options, series, facts);
    if (options.per_core) {
      nlohmann::ordered_json json = nlohmann::ordered_json::parse(json_report);
      json["per_core"] = PerCoreJson(core_runs, options.runs);
      json_report = json.dump(2) + "\n";
    }
  }

  // The comparison with the baseline, for a run that has a score.
  std::optional<ScoreComparison> against_baseline;
  std::string comparison_text;
  if (baseline && !series.Interrupted()) {
    LoadedResult this_run = ParseResult(json_report, "this run");
    if (this_run.error.empty()) {
      const std::vector<ComparedResult> pair = {*baseline, this_run.result};
      against_baseline = CompareScores(pair[0], pair[1]);
      if (options.json) {
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(json_report);
        json["baseline_comparison"] = nlohmann::ordered_json::parse(ComparisonJson(pair));
        comparison_text = json.dump(2) + "\n";
      } else {
        comparison_text = ComparisonText(pair);
      }
    }
  }

  // Saved before the report is printed, so that a signal while printing
  // cannot lose it; the warning comes after the report. A run cut short
  // claims no score and is not saved.
  std::string save_failure;
  if (options.save && !series.Interrupted()) {
    const HistoryLocation location = HistoryFileOf(environment);
    if (!location.error.empty()) {
      save_failure = location.error;
    } else {
      const std::time_t now = environment.now != nullptr ? environment.now() : std::time(nullptr);
      save_failure = AppendHistoryLine(location.file, HistoryLine(json_report, now));
    }
  }

  std::string report;
  if (options.json) {
    report = comparison_text.empty() ? json_report : comparison_text;
  } else {
    report = TextReport(options, series);
    if (options.per_core) report += "\n" + PerCoreTable(core_runs.scores);
    if (!comparison_text.empty()) report += "\n" + comparison_text;
  }
  {
    // The report goes out whole: a signal that comes while it is written
    // takes effect after it, with the default action the handlers left.
    std::optional<SignalsHeld> held;
    if (environment.handle_signals) held.emplace();
    out << report << std::flush;
    handlers.reset();
  }
  if (!save_failure.empty()) {
    err << kPrefix << "warning: the result was not saved: " << save_failure << "\n" << std::flush;
  }

  // A signal, then a failed verification, then a slower run, then a
  // result not saved.
  if (const int status = ExitStatusFor(options, series); status != 0) return status;
  if (against_baseline && against_baseline->verdict == CompareVerdict::kSlower) return kExitSlower;
  if (!save_failure.empty()) return kExitNotSaved;
  return 0;
}
