/*
 * Routes the bench command: when the first argument names an entry in the subcommand table, that
 * handler runs with the remaining arguments; otherwise the plain benchmark run gets them all.
 */
#include "cli/bench_command.h"

#include <string_view>

#include "cli/compare_command.h"
#include "cli/fleet_command.h"
#include "cli/history_command.h"
#include "cli/report_command.h"
#include "cli/run_command.h"

namespace {

using Subcommand = int (*)(const std::vector<std::string>& args,
                           const CommandEnvironment& environment);

struct NamedSubcommand {
  std::string_view name;
  Subcommand run;
};

// Matched by exact name; a new subcommand needs only an entry here.
constexpr NamedSubcommand kSubcommands[] = {
    {"compare", RunCompareCommand},
    {"history", RunHistoryCommand},
    {"fleet", RunFleetCommand},
    {"report", RunReportCommand},
};

}  // namespace

int RunBenchCommand(const std::vector<std::string>& args, const CommandEnvironment& environment) {
  if (!args.empty()) {
    for (const NamedSubcommand& subcommand : kSubcommands) {
      if (args.front() == subcommand.name) {
        // The subcommand name itself is dropped before the call.
        return subcommand.run({args.begin() + 1, args.end()}, environment);
      }
    }
  }
  // Empty or unmatched arguments arrive here unchanged, first argument included.
  return RunBenchmarkCommand(args, environment);
}
