// The command line of zorvandi-bench, parsed in-process: a table of good
// lines and the options they give, a table of bad lines and their errors.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/measure/version_text.h"

namespace {

// One command line, the count of online CPUs the parser is told, and the options it must give; a
// seed of std::nullopt means the line gave no --seed.
struct GoodLine {
  std::vector<std::string> args;
  int32_t online_cpus;
  int32_t seconds;
  int32_t threads;
  std::optional<uint32_t> seed;
  bool verify;
  bool json;
};

TEST(ParseCommandLine, GoodLinesGiveTheirOptions) {
  // The empty line gives the defaults of 60 seconds, one thread, no seed, and verify and json off.
  // "all" takes the online CPU count, so it gives 2 with 2 CPUs and 16 with 16. "007" reads as 7,
  // so leading zeros are accepted, and both ends of the seed's unsigned 32-bit range parse.
  const GoodLine cases[] = {
      {{}, 2, 60, 1, std::nullopt, false, false},
      {{"--seconds", "1"}, 2, 1, 1, std::nullopt, false, false},
      {{"--seconds=3600"}, 2, 3600, 1, std::nullopt, false, false},
      {{"--seconds", "007"}, 2, 7, 1, std::nullopt, false, false},
      {{"--threads", "2"}, 2, 60, 2, std::nullopt, false, false},
      {{"--threads", "all"}, 2, 60, 2, std::nullopt, false, false},
      {{"--threads=all"}, 16, 60, 16, std::nullopt, false, false},
      {{"--threads", "1"}, 1, 60, 1, std::nullopt, false, false},
      {{"--seed", "0"}, 2, 60, 1, 0u, false, false},
      {{"--seed", "4294967295"}, 2, 60, 1, 4294967295u, false, false},
      {{"--verify"}, 2, 60, 1, std::nullopt, true, false},
      {{"--json"}, 2, 60, 1, std::nullopt, false, true},
      {{"--json", "--seed", "42", "--verify", "--threads", "all", "--seconds", "10"},
       2,
       10,
       2,
       42u,
       true,
       true},
  };
  for (const GoodLine& line : cases) {
    std::string joined;
    for (const std::string& arg : line.args) joined += arg + " ";
    // Each row is traced with its arguments and CPU count, so a failed expectation names the row
    // it came from.
    SCOPED_TRACE(joined + "(" + std::to_string(line.online_cpus) + " CPUs)");
    const ParseOutcome outcome = ParseCommandLine(line.args, line.online_cpus);
    // ASSERT stops the row here, so the options of an error outcome are never compared; the
    // outcome's text is printed because it holds the parser's error.
    ASSERT_EQ(outcome.action, ParseAction::kRun) << outcome.text;
    EXPECT_EQ(outcome.options.seconds, line.seconds);
    EXPECT_EQ(outcome.options.threads, line.threads);
    EXPECT_EQ(outcome.options.seed, line.seed);
    EXPECT_EQ(outcome.options.verify, line.verify);
    EXPECT_EQ(outcome.options.json, line.json);
    // No row gives --runs, so every good line keeps the single run.
    EXPECT_EQ(outcome.options.runs, 1);
  }
}

// Both ends of the accepted range, 1 and 100, are run here; 0 and 101 are in the table of bad
// lines.
TEST(ParseCommandLine, RunsFromOneToAHundred) {
  for (const auto& [text, runs] :
       std::vector<std::pair<std::string, int32_t>>{{"1", 1}, {"3", 3}, {"100", 100}}) {
    SCOPED_TRACE(text);
    // --seconds is given beside --runs to show that --runs leaves the other options as they were
    // given.
    const ParseOutcome outcome = ParseCommandLine({"--runs", text, "--seconds", "2"}, 2);
    ASSERT_EQ(outcome.action, ParseAction::kRun) << outcome.text;
    EXPECT_EQ(outcome.options.runs, runs);
    EXPECT_EQ(outcome.options.seconds, 2);
  }
}

// error_mentions is only a piece that must appear somewhere in the error, not its whole text.
struct BadLine {
  std::vector<std::string> args;
  const char* error_mentions;
};

TEST(ParseCommandLine, BadLinesGiveAOneLineError) {
  // A value out of range names the range, and an unreadable value is quoted. Only plain decimal
  // digits count as a number, so "+5", "0x10", "1e3", "2.5" and " 5" are all quoted. A number too
  // large to hold is reported as out of range, not as unreadable. A repeated option, an empty
  // "--seconds=", and a value given to --verify or --json are errors too.
  const BadLine cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"stray"}, "stray"},
      {{"--seconds"}, "--seconds"},
      {{"--threads"}, "--threads"},
      {{"--seed"}, "--seed"},
      {{"--runs"}, "--runs"},
      {{"--runs", "0"}, "1 to 100"},
      {{"--runs", "101"}, "1 to 100"},
      {{"--runs", "ten"}, "'ten'"},
      {{"--runs", "-1"}, "--runs"},
      {{"--seconds", "0"}, "1 to 3600"},
      {{"--seconds", "3601"}, "1 to 3600"},
      {{"--seconds", "99999999999999999999999"}, "1 to 3600"},
      {{"--seconds", "abc"}, "'abc'"},
      {{"--seconds", "10s"}, "'10s'"},
      {{"--seconds", "-5"}, "--seconds"},
      {{"--seconds", "+5"}, "'+5'"},
      {{"--seconds", "0x10"}, "'0x10'"},
      {{"--seconds", "1e3"}, "'1e3'"},
      {{"--seconds", "2.5"}, "'2.5'"},
      {{"--seconds", " 5"}, "' 5'"},
      {{"--seconds="}, "--seconds"},
      {{"--threads", "0"}, "1 to 2 or 'all'"},
      {{"--threads", "3"}, "1 to 2 or 'all'"},
      {{"--threads", "All"}, "'All'"},
      {{"--seed", "4294967296"}, "0 to 4294967295"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seconds", "1", "--seconds", "2"}, "--seconds"},
      {{"--verify=yes"}, "verify"},
      {{"--json=0"}, "json"},
  };
  for (const BadLine& line : cases) {
    std::string joined;
    for (const std::string& arg : line.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    // Two online CPUs here make the thread range "1 to 2", which the --threads rows expect.
    const ParseOutcome outcome = ParseCommandLine(line.args, 2);
    ASSERT_EQ(outcome.action, ParseAction::kError);
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the program's name.
    EXPECT_EQ(outcome.text.rfind("zorvandi-bench: ", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find(line.error_mentions), std::string::npos) << outcome.text;
    // One line, ending in its line break.
    EXPECT_EQ(outcome.text.find('\n'), outcome.text.size() - 1) << outcome.text;
  }
}

// Unlike BadLine, sentence is compared whole.
struct ErrorText {
  std::vector<std::string> args;
  const char* sentence;  // the whole error after "zorvandi-bench: "
};

TEST(ParseCommandLine, EveryErrorIsOneSentenceOfOurs) {
  // An option in the place of a value counts as a missing value, as with "--seconds --json".
  // "--bogus=1" is reported by its name before the '='. A first plain word that is no command is
  // called neither an option nor a command. Options given before compare, history or fleet are
  // refused with the form that command takes. --per-core is refused beside --threads and beside
  // --no-pin.
  const ErrorText cases[] = {
      {{"--seconds", "1", "--seconds", "2"}, "--seconds was given twice"},
      {{"--json", "--verify", "--json"}, "--json was given twice"},
      {{"--seconds"}, "--seconds needs a number of seconds from 1 to 3600"},
      {{"--seconds="}, "--seconds needs a number of seconds from 1 to 3600"},
      {{"--seconds", "--json"}, "--seconds needs a number of seconds from 1 to 3600"},
      {{"--seconds", "abc"}, "--seconds needs a number of seconds from 1 to 3600, not 'abc'"},
      {{"--seconds", "-5"}, "--seconds needs a number of seconds from 1 to 3600, not '-5'"},
      {{"--threads", "3"}, "--threads needs a number of threads from 1 to 2 or 'all', not '3'"},
      {{"--runs", "ten"}, "--runs needs a number of runs from 1 to 100, not 'ten'"},
      {{"--seed", "-1"}, "--seed needs a number from 0 to 4294967295, not '-1'"},
      {{"--baseline"}, "--baseline needs a result file or a saved run (@last, @best, @N)"},
      {{"--verify=yes"}, "--verify takes no value"},
      {{"--bogus"}, "'--bogus' is not an option of zorvandi-bench"},
      {{"--bogus=1"}, "'--bogus' is not an option of zorvandi-bench"},
      {{"-x"}, "'-x' is not an option of zorvandi-bench"},
      {{"b", "a"}, "'b' is not an option or a command of zorvandi-bench"},
      {{"--json", "compare", "a", "b"},
       "--json goes after compare: zorvandi-bench compare --json A B"},
      {{"--seconds", "5", "compare", "a", "b"},
       "--seconds does not go with compare: zorvandi-bench compare [--json] A B"},
      {{"--json", "history"}, "--json does not go with history: zorvandi-bench history"},
      {{"--json", "fleet", "results"},
       "--json does not go with fleet: zorvandi-bench fleet [--json] FILE|FOLDER..."},
      {{"--save-to"}, "--save-to needs a folder"},
      {{"--save-to", "--json"}, "--save-to needs a folder"},
      {{"--save-to", "a", "--save-to", "b"}, "--save-to was given twice"},
      {{"--per-core", "--threads", "2"},
       "--per-core runs one thread on each CPU in turn, so it does not go with --threads"},
      {{"--no-pin", "--per-core"},
       "--per-core pins its thread to each CPU in turn, so it does not go with --no-pin"},
  };
  for (const ErrorText& line : cases) {
    std::string joined;
    for (const std::string& arg : line.args) joined += "[" + arg + "]";
    SCOPED_TRACE(joined);
    const ParseOutcome outcome = ParseCommandLine(line.args, 2);
    ASSERT_EQ(outcome.action, ParseAction::kError);
    // Exact equality checks the prefix, the sentence and the single closing line break all at
    // once.
    EXPECT_EQ(outcome.text, std::string("zorvandi-bench: ") + line.sentence + "\n");
  }
}

// --no-pin warns only when the run has one thread: by default, with "--threads 1", or with "all"
// on a single CPU. With two threads it gives no warning, and one thread without --no-pin gives
// none either.
TEST(ParseCommandLine, AnOptionWithoutEffectIsSaid) {
  struct Case {
    std::vector<std::string> args;
    int32_t online_cpus;
    std::size_t warnings;
  };
  const Case cases[] = {
      {{"--no-pin"}, 2, 1},
      {{"--no-pin", "--threads", "1"}, 2, 1},
      {{"--no-pin", "--threads", "all"}, 1, 1},
      {{"--no-pin", "--threads", "2"}, 2, 0},
      {{"--threads", "1"}, 2, 0},
  };
  for (const Case& c : cases) {
    const ParseOutcome outcome = ParseCommandLine(c.args, c.online_cpus);
    ASSERT_EQ(outcome.action, ParseAction::kRun) << outcome.text;
    // ASSERT on the count keeps warnings[0] from being read when the vector is empty.
    ASSERT_EQ(outcome.warnings.size(), c.warnings);
    if (c.warnings > 0) {
      EXPECT_EQ(outcome.warnings[0],
                "--no-pin has no effect with one thread: a single thread is never pinned");
    }
  }
}

// The help is asked for with 16 CPUs and must keep each line within 80 characters. Within the
// Options section, which runs from its heading to the first empty line, an option line has a space
// at index 29 and its description starting at index 30. A carried-on line starts with exactly 30
// spaces.
TEST(ParseCommandLine, HelpLinesStayInTheirColumns) {
  const ParseOutcome outcome = ParseCommandLine({"--help"}, 16);
  ASSERT_EQ(outcome.action, ParseAction::kHelp);
  EXPECT_EQ(outcome.text.find("Excludes"), std::string::npos);
  std::size_t start = 0;
  bool in_options = false;
  while (start < outcome.text.size()) {
    // On a last line with no line break, end is npos, and substr then takes the rest of the text.
    const std::size_t end = outcome.text.find('\n', start);
    const std::string line = outcome.text.substr(start, end - start);
    // Setting start to the text's size ends the loop after that last line.
    start = end == std::string::npos ? outcome.text.size() : end + 1;
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
    if (line == "Options:") in_options = true;
    // Lines before the heading, and the heading itself, are not held to the column rule.
    if (!in_options || line == "Options:") continue;
    if (line.empty()) break;
    // An option's name and its description in column 31, or a description
    // carried on from the line before.
    if (line.rfind("  -", 0) == 0) {
      ASSERT_GT(line.size(), 30u);
      EXPECT_EQ(line[29], ' ');
      EXPECT_NE(line[30], ' ');
    } else {
      EXPECT_EQ(line.find_first_not_of(' '), 30u);
    }
  }
  // Without this check, help with no "Options:" heading would pass, because the loop would have
  // tested no columns.
  EXPECT_TRUE(in_options);
}

// Help wins even when other options come before --help, and -h works as well as --help. Its text
// must name each option listed and "Usage".
TEST(ParseCommandLine, HelpAndVersionWinOverTheOtherArguments) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--seconds", "5", "--help"}}) {
    const ParseOutcome outcome = ParseCommandLine(args, 2);
    ASSERT_EQ(outcome.action, ParseAction::kHelp);
    for (const char* option : {"--seconds", "--threads", "--runs", "--seed", "--verify", "--json",
                               "--version", "Usage"}) {
      EXPECT_NE(outcome.text.find(option), std::string::npos) << option;
    }
  }
  const ParseOutcome version = ParseCommandLine({"--version"}, 2);
  ASSERT_EQ(version.action, ParseAction::kVersion);
  // IsVersionLine comes from tests/measure/version_text.h and judges the whole version text.
  EXPECT_TRUE(IsVersionLine(version.text)) << version.text;
}

TEST(ParseCommandLine, UsageNamesEveryOption) {
  // UsageText is called directly, not through the parser, and must begin with "Usage:
  // zorvandi-bench ".
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: zorvandi-bench ", 0), 0u);
  for (const char* option :
       {"--seconds", "--threads", "--runs", "--seed", "--verify", "--json", "--help", "--save-to",
        "zorvandi-bench fleet [--json] [--expect HOST]... FILE|FOLDER|@REF..."}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST(ParseCommandLine, SaveToTakesAFolder) {
  // The folder is taken in both the separate and the '=' form, and in any position among other
  // options.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--save-to", "/shared/zorvandi"},
        std::vector<std::string>{"--json", "--save-to=/shared/zorvandi", "--seconds", "1"}}) {
    const ParseOutcome outcome = ParseCommandLine(args, 2);
    ASSERT_EQ(outcome.action, ParseAction::kRun) << outcome.text;
    EXPECT_EQ(outcome.options.save_to, "/shared/zorvandi");
  }
  // Without --save-to the folder is the empty string.
  EXPECT_EQ(ParseCommandLine({}, 2).options.save_to, "");
}

}  // namespace
