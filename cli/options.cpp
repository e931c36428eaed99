/*
 * Turns the argument list into BenchOptions in two passes. FirstArgumentError first walks the
 * arguments against the OptionRules table and returns the first problem as one sentence. Only a
 * line it accepts, or one that asks for help or the version, reaches CLI11. CLI11 then binds the
 * flags and the text options straight into BenchOptions and the numeric options into OptionTexts
 * as strings. ApplyTexts converts those strings afterwards.
 */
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
  // Any number of 19 digits is below 2^64, so this length limit keeps from_chars from overflowing.
  // An empty text, or one of 20 digits or more, is no number.
  if (text.empty() || text.size() > 19) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Once the digit check has passed, this also rejects any error that from_chars reports.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The help's options: names in the first 30 columns, their descriptions
// wrapped to end by column 80.
constexpr std::size_t kHelpColumn = 30;
constexpr std::size_t kHelpWidth = 80;

// Breaks `text` between words into lines that fit beside the option names;
// CLI11 indents each line after a line break to the description column.
std::string Wrapped(std::string_view text) {
  std::string wrapped;
  std::size_t line_length = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // A word starts a new line when the line already holds text and the word plus its space would
    // pass 50 columns (80 - 30). For example, with 45 columns used, a 5-letter word would make 51,
    // so it starts the next line. A word longer than 50 still stands alone on its line and is
    // never split.
    if (line_length > 0 && line_length + 1 + word.size() > kHelpWidth - kHelpColumn) {
      wrapped += '\n';
      line_length = 0;
    } else if (line_length > 0) {
      wrapped += ' ';
      ++line_length;
    }
    wrapped += word;
    line_length += word.size();
    // npos means this was the last word, and the loop ends. Two spaces in a row give an empty
    // word, which still gets its separating space.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  return wrapped;
}

// An option as the error messages know it. An option with a value of
// numbers from `low` to `high` (high > 0), or `extra_word`; with high == 0
// any text.
struct OptionRule {
  std::string name;
  bool takes_value = false;
  std::string needs;  // "a number of seconds"
  // The accepted range, both ends included. high == 0 marks an option whose value may be any text,
  // as for --baseline, --save-to and --html.
  uint64_t low = 0;
  uint64_t high = 0;
  // A word accepted besides the numbers, such as 'all' for --threads.
  std::string extra_word;
};

// The --threads range ends at the number of CPUs online. The rules for flags take no value, so
// their range fields go unused.
std::vector<OptionRule> OptionRules(int32_t online_cpus) {
  return {
      {"--seconds", true, "a number of seconds", kMinSeconds, kMaxSeconds, ""},
      {"--threads", true, "a number of threads", 1, static_cast<uint64_t>(online_cpus), "all"},
      {"--runs", true, "a number of runs", kMinRuns, kMaxRuns, ""},
      {"--seed", true, "a number", 0, std::numeric_limits<uint32_t>::max(), ""},
      {"--baseline", true, "a result file or a saved run (@last, @best, @N)", 0, 0, ""},
      {"--verify", false, "", 0, 0, ""},
      {"--json", false, "", 0, 0, ""},
      {"--save", false, "", 0, 0, ""},
      {"--save-to", true, "a folder", 0, 0, ""},
      {"--per-core", false, "", 0, 0, ""},
      {"--no-pin", false, "", 0, 0, ""},
      // The HTML report.
      {"--html", true, "a file name for the HTML report", 0, 0, ""},
  };
}

// "--seconds needs a number of seconds from 1 to 3600".
std::string NeedsText(const OptionRule& rule) {
  // On 8 CPUs, --threads gives "--threads needs a number of threads from 1 to 8 or 'all'". The
  // range is added only for numeric rules.
  std::string text = rule.name + " needs " + rule.needs;
  if (rule.high > 0) {
    text += " from " + std::to_string(rule.low) + " to " + std::to_string(rule.high);
    if (!rule.extra_word.empty()) text += " or '" + rule.extra_word + "'";
  }
  return text;
}

bool ValueFits(const OptionRule& rule, const std::string& value) {
  // 'all' passes --threads before any number is read. Otherwise the value must be plain digits
  // within [low, high], so '-5', '+5' and '5s' all fail.
  if (rule.high == 0 || (!rule.extra_word.empty() && value == rule.extra_word)) return true;
  const std::optional<uint64_t> number = ReadDecimal(value);
  return number && *number >= rule.low && *number <= rule.high;
}

// When any of these appears anywhere in the line, ParseCommandLine skips its own checks and lets
// CLI11 answer.
bool AsksForHelpOrVersion(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "-h" || arg == "--help" || arg == "--version";
  });
}

// A word that is no option: a command in the wrong place, or a stray word.
std::string WordError(const std::string& word, const std::vector<std::string>& given) {
  // given holds the options read before this word. With none, every word, a subcommand's name
  // included, gets the last sentence. --json alone before compare gets its own hint, because
  // compare takes --json after its name.
  if (word == "compare" && given.size() == 1 && given.front() == "--json") {
    return "--json goes after compare: zorvandi-bench compare --json A B";
  }
  if (word == "compare" && !given.empty()) {
    return given.front() + " does not go with compare: zorvandi-bench compare [--json] A B";
  }
  if (word == "fleet" && !given.empty()) {
    return given.front() + " does not go with fleet: zorvandi-bench fleet [--json] FILE|FOLDER...";
  }
  if (word == "history" && !given.empty()) {
    return given.front() + " does not go with history: zorvandi-bench history";
  }
  return "'" + word + "' is not an option or a command of zorvandi-bench";
}

// The first error of the command line in one sentence of ours, or nothing.
// CLI11 then parses a line that holds none.
std::optional<std::string> FirstArgumentError(const std::vector<std::string>& args,
                                              int32_t online_cpus) {
  // Built on each call, because the --threads range depends on online_cpus.
  const std::vector<OptionRule> rules = OptionRules(online_cpus);
  const auto find_rule = [&rules](std::string_view name) {
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [name](const OptionRule& r) { return r.name == name; });
    return rule == rules.end() ? nullptr : &*rule;
  };
  const auto name_of = [](const std::string& arg) {
    // '--seconds=5' gives '--seconds'. An argument with a single dash, such as '-5', is kept
    // whole, so it never matches a rule.
    return arg.rfind("--", 0) == 0 ? arg.substr(0, arg.find('=')) : arg;
  };
  std::vector<std::string> given;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& arg = args[index];
    // Anything that does not start with '-', and a lone '-', counts as a word.
    if (arg.size() < 2 || arg[0] != '-') return WordError(arg, given);
    const std::string name = name_of(arg);
    const OptionRule* rule = find_rule(name);
    if (rule == nullptr) return "'" + name + "' is not an option of zorvandi-bench";
    // A repeat is an error even when both values agree, as in '--runs 3 --runs 3'.
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      return name + " was given twice";
    }
    given.push_back(name);
    // name is arg cut at '=', so a longer arg means an '=' was present. '--seconds=' leaves an
    // empty value and fails below.
    const bool has_equals = name.size() < arg.size();
    if (!rule->takes_value) {
      if (has_equals) return name + " takes no value";
      continue;
    }
    std::string value;
    if (has_equals) {
      value = arg.substr(name.size() + 1);
    } else if (index + 1 < args.size() && find_rule(name_of(args[index + 1])) == nullptr) {
      value = args[++index];
    }
    if (value.empty()) return NeedsText(*rule);
    if (!ValueFits(*rule, value)) return NeedsText(*rule) + ", not '" + value + "'";
  }
  const auto was_given = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  // Each option of these pairs passes its own check, so the pairs can only be caught once every
  // argument has been read.
  if (was_given("--per-core") && was_given("--threads")) {
    return "--per-core runs one thread on each CPU in turn, so it does not go with --threads";
  }
  if (was_given("--per-core") && was_given("--no-pin")) {
    return "--per-core pins its thread to each CPU in turn, so it does not go with --no-pin";
  }
  return std::nullopt;
}

// Options that have no effect with the others given.
std::vector<std::string> IdleOptionWarnings(const BenchOptions& options) {
  std::vector<std::string> warnings;
  // threads is read after ApplyTexts, so '--threads all' on a machine with one CPU online also
  // counts as one thread here.
  if (options.no_pin && options.threads == 1) {
    warnings.push_back("--no-pin has no effect with one thread: a single thread is never pinned");
  }
  return warnings;
}

}  // namespace

std::string UsageText() {
  return "Usage: zorvandi-bench [--seconds N] [--threads N|all] [--runs K] [--seed N] [--verify] "
         "[--json]\n"
         "                      [--baseline FILE|@REF] [--save] [--save-to FOLDER] [--per-core]\n"
         "                      [--no-pin] [--html FILE]\n"
         "       zorvandi-bench compare [--json] [--html FILE] FILE|@REF FILE|@REF...\n"
         "       zorvandi-bench history\n"
         "       zorvandi-bench fleet [--json] [--expect HOST]... FILE|FOLDER|@REF...\n"
         "       zorvandi-bench report --html FILE FILE|@REF|@all...\n"
         "Try 'zorvandi-bench --help' for more information.\n";
}

namespace {

// The option texts as given; checked by FirstArgumentError before CLI11
// sees them, so that every error is one sentence of ours.
struct OptionTexts {
  // An empty text means the option was not given, and ApplyTexts then leaves the BenchOptions
  // default in place.
  std::string seconds;
  std::string threads;
  std::string seed;
  std::string runs;
};

constexpr const char* kDescription =
    "Runs the CPU round of the Zorvandi benchmark without a window: fill 208000\n"
    "pseudo-random values, take their byte image, DES-encrypt, zlib-compress,\n"
    "decompress and decrypt, over and over, then print the score (rounds per\n"
    "minute / 100, the score the window shows after its one-minute test).\n";

constexpr const char* kFooter =
    "Subcommands:\n"
    "  compare [--json] FILE|@REF...  compare two or more results, each against the\n"
    "                                 first\n"
    "  history                        list the results saved with --save\n"
    "  fleet [--json] [--expect HOST]... FILE|FOLDER|@REF...\n"
    "                                 judge the results of many hosts together and\n"
    "                                 name the slow ones\n"
    "  report --html FILE FILE|@REF|@all...\n"
    "                                 write an HTML report of results or the history\n"
    "\n"
    "Exit status: 0 after a run, 1 when the run could not be carried out, 2 for bad\n"
    "arguments or a result that cannot be read, 3 when --verify found a failed round,\n"
    "4 when the run is slower than --baseline beyond what the runs resolve (or, for\n"
    "fleet, some host is flagged), 5 when --save or --save-to could not save the\n"
    "result, 6 when --baseline could not judge (a side disturbed, or unlike\n"
    "settings), 130 or 143 when SIGINT or SIGTERM stopped the run. When several\n"
    "apply, the first of 130/143, 3, 4 or 6, 5.";

// The options that shape the rounds: how long, how many threads and runs,
// which seed.
void AddRunOptions(CLI::App& app, OptionTexts& texts, int32_t online_cpus) {
  app.add_option("--seconds", texts.seconds, Wrapped("Run for N seconds, 1 to 3600 (default 60)"))
      ->type_name("N");
  app.add_option("--threads", texts.threads,
                 Wrapped("Run N round loops at once, one per thread, 1 to " +
                         std::to_string(online_cpus) + " or all (default 1)"))
      ->type_name("N|all");
  app.add_option("--runs", texts.runs,
                 Wrapped("Run K times in a row, 1 to 100 (default 1); the score is the median"))
      ->type_name("K");
  app.add_option("--seed", texts.seed,
                 Wrapped("Seed thread k with N + k, not the uptime (0 to 4294967295)"))
      ->type_name("N");
}

// The flags and the options of what is done with the result.
void AddFlags(CLI::App& app, BenchOptions& options) {
  // disable_flag_override makes CLI11 refuse a value such as '--verify=false', in step with the
  // 'takes no value' check in FirstArgumentError.
  app.add_flag("--verify", options.verify, Wrapped("Check each round's result against its input"))
      ->disable_flag_override();
  app.add_flag("--json", options.json, Wrapped("Print one JSON object instead of the report"))
      ->disable_flag_override();
  app.add_option("--baseline", options.baseline,
                 Wrapped("Then compare the run against FILE (a --json result) or a saved run "
                         "(@last, @best, @N)"))
      ->type_name("FILE|@REF");
  app.add_flag("--save", options.save,
               Wrapped("Append the result to the history "
                       "($XDG_DATA_HOME/zorvandi/results.jsonl)"))
      ->disable_flag_override();
  app.add_option("--save-to", options.save_to,
                 Wrapped("Also write the result's JSON to a new file of its own in FOLDER, "
                         "named after the host, the start time and the process (safe for "
                         "many hosts writing into one shared folder)"))
      ->type_name("FOLDER");
  app.add_flag("--per-core", options.per_core,
               Wrapped("Run one thread on each CPU this process may use in turn, pinned, and "
                       "print a table of scores per CPU; not with --threads or --no-pin"))
      ->disable_flag_override();
  app.add_flag("--no-pin", options.no_pin,
               Wrapped("Leave the threads of --threads N to the scheduler instead of pinning "
                       "thread k to the k-th allowed CPU"))
      ->disable_flag_override();
  // The HTML report.
  app.add_option("--html", options.html,
                 Wrapped("Also write the run's report as one HTML page to FILE"))
      ->type_name("FILE");
}

void SetUpApp(CLI::App& app, OptionTexts& texts, BenchOptions& options, int32_t online_cpus) {
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", std::string(kProgramName) + " " + ProgramVersion(),
                       "Print the version and exit");
  // The same column that Wrapped allows for, so descriptions start at column 30 and end by column
  // 80.
  app.get_formatter()->column_width(kHelpColumn);
  AddRunOptions(app, texts, online_cpus);
  AddFlags(app, options);
  app.footer(kFooter);
}

ParseOutcome Answer(ParseAction action, std::string text) {
  ParseOutcome outcome;
  outcome.action = action;
  outcome.text = std::move(text);
  return outcome;
}

// Help, the version, or (for a line our checks let through) CLI11's error;
// nothing when the arguments parsed.
std::optional<ParseOutcome> ParseWithCli11(CLI::App& app, const std::vector<std::string>& args) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // CLI11 reports help and the version by throwing. ParseError also catches anything the checks
    // above let through.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // app.help() lays out the description, the options and the footer that SetUpApp set.
    return Answer(ParseAction::kHelp, app.help());
  } catch (const CLI::CallForVersion& version) {
    // what() carries the version line built in SetUpApp, the program name and then
    // ProgramVersion().
    return Answer(ParseAction::kVersion, std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    return Answer(ParseAction::kError, std::string(kProgramName) + ": " + error.what() + "\n");
  }
  return std::nullopt;
}

// The numbers of the texts, which the checks have accepted where present.
void ApplyTexts(const OptionTexts& texts, int32_t online_cpus, BenchOptions& options) {
  // Each dereference relies on FirstArgumentError having accepted every non-empty text. The seed
  // cast keeps its value because that range ends at the uint32_t maximum, and the --threads range
  // ends at online_cpus, an int32_t.
  if (!texts.seconds.empty()) options.seconds = static_cast<int32_t>(*ReadDecimal(texts.seconds));
  if (texts.threads == "all") {
    options.threads = online_cpus;
  } else if (!texts.threads.empty()) {
    options.threads = static_cast<int32_t>(*ReadDecimal(texts.threads));
  }
  if (!texts.runs.empty()) options.runs = static_cast<int32_t>(*ReadDecimal(texts.runs));
  if (!texts.seed.empty()) options.seed = static_cast<uint32_t>(*ReadDecimal(texts.seed));
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, int32_t online_cpus) {
  // Kept at 1 or more, so the --threads rule never has high 0, which OptionRule reads as 'any
  // text', and 'all' always means at least one thread.
  online_cpus = std::max(online_cpus, 1);
  if (!AsksForHelpOrVersion(args)) {
    if (std::optional<std::string> error = FirstArgumentError(args, online_cpus)) {
      // A failed check ends parsing here, before any CLI11 app is built, with the program name in
      // front and a newline after.
      return Answer(ParseAction::kError, std::string(kProgramName) + ": " + *error + "\n");
    }
  }
  CLI::App app(kDescription, std::string(kProgramName));
  OptionTexts texts;
  ParseOutcome outcome;
  // CLI11 binds the flags and --baseline, --save-to and --html straight into outcome.options,
  // while the numeric options wait in texts.
  SetUpApp(app, texts, outcome.options, online_cpus);
  if (std::optional<ParseOutcome> answer = ParseWithCli11(app, args)) return *answer;
  // Runs only after a parse with no answer, because that parse is what fills texts.
  ApplyTexts(texts, online_cpus, outcome.options);
  // Worked out from the final options, after 'all' has become a count.
  outcome.warnings = IdleOptionWarnings(outcome.options);
  return outcome;
}
