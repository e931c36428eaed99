#include "cli/bench_command.h"

#include <unistd.h>

#include <iostream>
#include <optional>
#include <system_error>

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

}  // namespace

CommandEnvironment ProcessEnvironment() {
  CommandEnvironment environment;
  environment.out = &std::cout;
  environment.err = &std::cerr;
  environment.err_is_terminal = isatty(STDERR_FILENO) == 1;
  environment.online_cpus = OnlineCpuCount();
  environment.stop = &StopSignal();
  environment.handle_signals = true;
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

  for (const std::string& warning : EnvironmentWarnings(environment.root)) {
    err << kPrefix << "warning: " << warning << "\n";
  }
  err << std::flush;

  RunConfig config;
  config.threads = options.threads;
  config.seconds = options.seconds;
  config.seed = options.seed;
  config.verify = options.verify;
  config.uptime_ms = environment.uptime_ms;
  config.round_hook = environment.round_hook;
  config.stop = environment.stop;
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
  try {
    series = RunSeries(config, options.runs, environment.root);
  } catch (const std::system_error& error) {
    err << kPrefix << "cannot start the round threads: " << error.what() << "\n" << std::flush;
    return kExitFailure;
  }
  if (environment.err_is_terminal) err << kReturn << kClearToEnd << std::flush;

  const std::string report =
      options.json ? JsonReport(options, series,
                                MachineFacts{ProgramVersion(), ZlibVersionText(), CompilerText(),
                                             CpuModel(environment.root), environment.online_cpus})
                   : TextReport(options, series);
  {
    // The report goes out whole: a signal that comes while it is written
    // takes effect after it, with the default action the handlers left.
    std::optional<SignalsHeld> held;
    if (environment.handle_signals) held.emplace();
    out << report << std::flush;
    handlers.reset();
  }
  return ExitStatusFor(options, series);
}
