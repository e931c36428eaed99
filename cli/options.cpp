#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "measure/run_series.h"
#include "measure/system_info.h"

namespace {

constexpr std::string_view kProgramName = "zorvandi-bench";

// Reads a whole decimal number of unsigned digits. Signs, blanks, a base
// prefix or anything after the digits make it no number.
std::optional<uint64_t> ReadDecimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A CLI11 check that accepts a decimal number from `low` to `high`.
CLI::Validator DecimalIn(uint64_t low, uint64_t high, std::string_view extra_word = {}) {
  const std::string extra(extra_word);
  return CLI::Validator(
      [low, high, extra](std::string& text) -> std::string {
        if (!extra.empty() && text == extra) return {};
        const std::optional<uint64_t> value = ReadDecimal(text);
        if (value && *value >= low && *value <= high) return {};
        std::string message = "'" + text + "' is not a whole number from " + std::to_string(low) +
                              " to " + std::to_string(high);
        if (!extra.empty()) message += " or '" + extra + "'";
        return message;
      },
      "", "decimal");
}

}  // namespace

std::string UsageText() {
  return "Usage: zorvandi-bench [--seconds N] [--threads N|all] [--runs K] [--seed N] [--verify] "
         "[--json]\n"
         "                      [--baseline FILE|@REF] [--save] [--per-core] [--no-pin]\n"
         "       zorvandi-bench compare [--json] FILE|@REF FILE|@REF...\n"
         "       zorvandi-bench history\n"
         "Try 'zorvandi-bench --help' for more information.\n";
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, int32_t online_cpus) {
  online_cpus = std::max(online_cpus, 1);
  CLI::App app(
      "Runs the CPU round of the Zorvandi benchmark without a window: fill 208000\n"
      "pseudo-random values, take their byte image, DES-encrypt, zlib-compress,\n"
      "decompress and decrypt, over and over, then print the score (rounds per\n"
      "minute / 100, the score the window shows after its one-minute test).\n",
      std::string(kProgramName));
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(kProgramName) + " " + ProgramVersion(),
                       "Print the version and exit");

  std::string seconds_text;
  std::string threads_text;
  std::string seed_text;
  std::string runs_text;
  ParseOutcome outcome;
  BenchOptions& options = outcome.options;

  app.add_option("--seconds", seconds_text, "Run for N seconds, 1 to 3600 (default 60)")
      ->type_name("N")
      ->check(DecimalIn(kMinSeconds, kMaxSeconds));
  CLI::Option* threads = app.add_option("--threads", threads_text,
                                        "Run N round loops at once, one per thread, 1 to " +
                                            std::to_string(online_cpus) + " or all (default 1)")
                             ->type_name("N|all")
                             ->check(DecimalIn(1, static_cast<uint64_t>(online_cpus), "all"));
  app.add_option("--runs", runs_text,
                 "Run K times in a row, 1 to 100 (default 1); the score is the median")
      ->type_name("K")
      ->check(DecimalIn(kMinRuns, kMaxRuns));
  app.add_option("--seed", seed_text, "Seed thread k with N + k, not the uptime (0 to 4294967295)")
      ->type_name("N")
      ->check(DecimalIn(0, std::numeric_limits<uint32_t>::max()));
  app.add_flag("--verify", options.verify, "Check each round's result against its input")
      ->disable_flag_override();
  app.add_flag("--json", options.json, "Print one JSON object instead of the report")
      ->disable_flag_override();
  app.add_option("--baseline", options.baseline,
                 "Then compare the run against FILE (a --json result) or a saved run "
                 "(@last, @best, @N)")
      ->type_name("FILE|@REF");
  app.add_flag("--save", options.save,
               "Append the result to the history ($XDG_DATA_HOME/zorvandi/results.jsonl)")
      ->disable_flag_override();
  CLI::Option* per_core =
      app.add_flag("--per-core", options.per_core,
                   "Run one thread on each CPU this process may use in turn, pinned, and "
                   "print a table of scores per CPU")
          ->disable_flag_override();
  CLI::Option* no_pin =
      app.add_flag("--no-pin", options.no_pin,
                   "Leave the threads of --threads N to the scheduler instead of pinning "
                   "thread k to the k-th allowed CPU")
          ->disable_flag_override();
  per_core->excludes(threads)->excludes(no_pin);
  app.footer(
      "Subcommands:\n"
      "  compare [--json] FILE|@REF...  compare two or more results, each against the first\n"
      "  history                        list the results saved with --save\n"
      "\n"
      "Exit status: 0 after a run, 1 when the run could not be carried out, 2 for bad\n"
      "arguments or a result that cannot be read, 3 when --verify found a failed round,\n"
      "4 when the run is slower than --baseline beyond the noise, 5 when --save could not\n"
      "save the result, 130 or 143 when SIGINT or SIGTERM stopped the run. When several\n"
      "apply, the first of 130/143, 3, 4, 5.");

  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    outcome.action = ParseAction::kHelp;
    outcome.text = app.help();
    return outcome;
  } catch (const CLI::CallForVersion& version) {
    outcome.action = ParseAction::kVersion;
    outcome.text = std::string(version.what()) + "\n";
    return outcome;
  } catch (const CLI::ParseError& error) {
    outcome.action = ParseAction::kError;
    outcome.text = std::string(kProgramName) + ": " + error.what() + "\n";
    return outcome;
  }

  // The checks above have accepted every text that is present.
  if (!seconds_text.empty()) options.seconds = static_cast<int32_t>(*ReadDecimal(seconds_text));
  if (threads_text == "all") {
    options.threads = online_cpus;
  } else if (!threads_text.empty()) {
    options.threads = static_cast<int32_t>(*ReadDecimal(threads_text));
  }
  if (!runs_text.empty()) options.runs = static_cast<int32_t>(*ReadDecimal(runs_text));
  if (!seed_text.empty()) options.seed = static_cast<uint32_t>(*ReadDecimal(seed_text));
  return outcome;
}
