// The command line of zorvandi-bench: what a run is asked to do, and the
// parser that turns the arguments into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BenchOptions {
  int32_t seconds = 60;  // 1 to 3600
  int32_t threads = 1;   // 1 to the number of online CPUs
  // The generator seed of thread 0; thread k uses seed + k (mod 2^32). None:
  // every thread seeds from the millisecond uptime, as the window does.
  std::optional<uint32_t> seed;
  bool verify = false;
  bool json = false;
  int32_t runs = 1;  // 1 to 100 runs in a row with the same options
  // Compare the run against this result afterwards: a file written by
  // --json, or @last, @best or @N from the history. Empty: no comparison.
  std::string baseline;
  bool save = false;  // append the result to the history
  // Write the result's JSON to a file of its own in this folder; empty: not.
  std::string save_to;
  bool per_core = false;  // a one-thread run pinned to each allowed CPU in turn
  bool no_pin = false;    // leave the round threads of --threads N unpinned
  // The HTML report: write the run's page to this file. Empty: none.
  std::string html;
};

constexpr int32_t kMinSeconds = 1;
constexpr int32_t kMaxSeconds = 3600;

enum class ParseAction {
  kRun,      // run the benchmark with `options`
  kHelp,     // print `text` (the help) on stdout, exit 0
  kVersion,  // print `text` (the version line) on stdout, exit 0
  kError,    // print `text` (a one-line error) and the usage on stderr, exit 2
};

struct ParseOutcome {
  ParseAction action = ParseAction::kRun;
  BenchOptions options;
  std::string text;
  // With kRun: options that have no effect in this combination, one
  // sentence each ("--no-pin has no effect with one thread: ..."), to be
  // printed on stderr as "zorvandi-bench: warning: <sentence>" before the run.
  std::vector<std::string> warnings;
};

// The usage line printed after an argument error.
std::string UsageText();

// Parses the arguments that follow the program name. `online_cpus` bounds
// --threads and is what --threads all means. Decimal digits only: no sign,
// no spaces, no hexadecimal or exponent forms. Every error is one sentence
// that names the argument: "--seconds was given twice", "--seconds needs a
// number of seconds from 1 to 3600, not 'abc'", "--json goes after compare:
// zorvandi-bench compare --json A B".
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, int32_t online_cpus);
