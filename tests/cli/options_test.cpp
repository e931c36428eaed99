// The command line of zorvandi-bench, parsed in-process: a table of good
// lines and the options they give, a table of bad lines and their errors.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "version_text.h"

namespace {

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
    SCOPED_TRACE(joined + "(" + std::to_string(line.online_cpus) + " CPUs)");
    const ParseOutcome outcome = ParseCommandLine(line.args, line.online_cpus);
    ASSERT_EQ(outcome.action, ParseAction::kRun) << outcome.text;
    EXPECT_EQ(outcome.options.seconds, line.seconds);
    EXPECT_EQ(outcome.options.threads, line.threads);
    EXPECT_EQ(outcome.options.seed, line.seed);
    EXPECT_EQ(outcome.options.verify, line.verify);
    EXPECT_EQ(outcome.options.json, line.json);
    EXPECT_EQ(outcome.options.runs, 1);
  }
}

TEST(ParseCommandLine, RunsFromOneToAHundred) {
  for (const auto& [text, runs] :
       std::vector<std::pair<std::string, int32_t>>{{"1", 1}, {"3", 3}, {"100", 100}}) {
    SCOPED_TRACE(text);
    const ParseOutcome outcome = ParseCommandLine({"--runs", text, "--seconds", "2"}, 2);
    ASSERT_EQ(outcome.action, ParseAction::kRun) << outcome.text;
    EXPECT_EQ(outcome.options.runs, runs);
    EXPECT_EQ(outcome.options.seconds, 2);
  }
}

struct BadLine {
  std::vector<std::string> args;
  const char* error_mentions;
};

TEST(ParseCommandLine, BadLinesGiveAOneLineError) {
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
    const ParseOutcome outcome = ParseCommandLine(line.args, 2);
    ASSERT_EQ(outcome.action, ParseAction::kError);
    EXPECT_EQ(outcome.text.rfind("zorvandi-bench: ", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find(line.error_mentions), std::string::npos) << outcome.text;
    // One line, ending in its line break.
    EXPECT_EQ(outcome.text.find('\n'), outcome.text.size() - 1) << outcome.text;
  }
}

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
  EXPECT_TRUE(IsVersionLine(version.text)) << version.text;
}

TEST(ParseCommandLine, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: zorvandi-bench ", 0), 0u);
  for (const char* option :
       {"--seconds", "--threads", "--runs", "--seed", "--verify", "--json", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
