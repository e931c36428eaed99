// zorvandi-bench compare and history as commands: results read from files
// and from the history, the verdicts and exit statuses, and bad input that
// leaves standard output empty. No rounds run here.
#include "cli/compare_command.h"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/round.h"
#include "cli/bench_command.h"
#include "command_fixture.h"
#include "results/history.h"
#include "results/result_json.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A result as --json writes it, with the fields a comparison reads, and as
// many runs as scores; the headline score is their median (the middle one
// of an odd count, as given here).
nlohmann::ordered_json Result(std::vector<double> runs) {
  nlohmann::ordered_json json;
  json["program"] = "zorvandi-bench";
  json["version"] = "0.1.0";
  json["zlib_version"] = "1.2.13";
  json["cpu_model"] = "Test CPU";
  json["threads"] = 1;
  json["seconds"] = 10;
  // The headline score is the element at index size/2: for {9.0, 10.0, 11.0} that is index 1, a
  // score of 10.0, the median the comparison rules expect.
  json["score"] = runs[runs.size() / 2];
  json["stage_ms"] = {{"fill", 1.0},      {"image", 0.5},      {"encrypt", 12.0},
                      {"compress", 47.0}, {"decompress", 1.0}, {"decrypt", 11.0}};
  // The format and workload fields are what a reader checks before comparing; the bad-input test
  // raises the format to 2 or names another workload to draw a refusal.
  json["format"] = 1;
  json["workload"] = kRoundWorkload;
  json["interrupted"] = false;
  json["health"] = "clean";
  json["runs"] = nlohmann::ordered_json::array();
  // Each run carries only its score, enough for the noise floor and the rank test, which read the
  // spread of the runs.
  for (const double score : runs) json["runs"].push_back({{"score", score}});
  return json;
}

// Compare and history run no rounds, so this Run passes the fixture's plain environment with no
// clock or round hook.
class CompareCommandTest : public CommandFixture {
 protected:
  Outcome Run(const std::vector<std::string>& args) {
    return CommandFixture::Run(args, Environment());
  }
};

TEST_F(CompareCommandTest, VerdictsOverResultFiles) {
  struct Case {
    const char* name;
    std::vector<double> first;
    std::vector<double> other;
    const char* verdict;  // in the verdict line
  };
  // Worked numbers: 10.0 to 10.2 is +2.0 %, under the 3 % floor, so "same"; in "several runs" the
  // medians are 10.2 and 11.2, and 1.0 / 10.2 gives +9.8 %; in "overlapping" the medians 11.0 and
  // 11.2 give +1.8 %.
  const Case cases[] = {
      // One run each: the 3 % floor.
      {"same", {10.0}, {10.2}, "other.json against first.json: same within noise, +2.0 %"},
      {"faster", {10.0}, {11.0}, "other.json against first.json: faster, +10.0 %"},
      {"slower",
       {10.0},
       {9.0},
       "other.json against first.json: slower, -10.0 % (beyond the noise floor of 3.0 %; 1 run "
       "against 1: with --runs 5 on both, a rank test gives a sound verdict)\n"},
      // Runs that spread over 20 %: a 10 % difference is within their noise.
      {"noisy",
       {9.0, 10.0, 11.0},
       {11.0},
       "other.json against first.json: same within noise, +10.0 % (within the noise floor of "
       "20.0 %, the spread of the runs"},
      // Five runs each, apart: the rank test. SciPy's mannwhitneyu over
      // [11.0, 11.1, 11.2, 11.3, 11.4] and [10.0, 10.1, 10.2, 10.3, 10.4],
      // two-sided, exact: U = 25, p = 0.007937.
      {"several runs",
       {10.0, 10.1, 10.2, 10.3, 10.4},
       {11.0, 11.1, 11.2, 11.3, 11.4},
       "other.json against first.json: faster, +9.8 % (p = 0.0079 < 0.01; Mann–Whitney U test "
       "over 5 runs against 5)"},
      // Five runs each, interleaved: not significant however large the
      // difference of the medians.
      {"several runs, overlapping",
       {10.0, 10.5, 11.0, 11.5, 12.0},
       {10.2, 10.7, 11.2, 11.7, 12.2},
       "other.json against first.json: same within noise, +1.8 % (p = "},
  };
  // Every case writes first.json and other.json under the same names, so each case overwrites the
  // files of the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = Write("first.json", Result(c.first).dump(2));
    const std::string other = Write("other.json", Result(c.other).dump(2));
    const Outcome run = Run({"compare", first, other});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, c.verdict)) << run.out;
    EXPECT_TRUE(Has(run.out, "first.json  Test CPU")) << run.out;
    EXPECT_TRUE(Has(run.out, "(first)")) << run.out;
    EXPECT_EQ(run.err, "");

    const Outcome json_run = Run({"compare", "--json", first, other});
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    const nlohmann::json json = nlohmann::json::parse(json_run.out);
    ASSERT_EQ(json["results"].size(), 2u);
    // The JSON verdict is the short word alone, so the expected value is taken from the text
    // verdict by looking for "faster" or "slower", else "same within noise".
    const std::string expected = Has(c.verdict, "faster")   ? "faster"
                                 : Has(c.verdict, "slower") ? "slower"
                                                            : "same within noise";
    EXPECT_EQ(json["results"][1]["against_first"]["verdict"], expected);
    // The first result is the reference the others are measured against, so it has no verdict of
    // its own.
    EXPECT_TRUE(json["results"][0]["against_first"].is_null());
  }
}

TEST_F(CompareCommandTest, BadInputNamesTheFileWithStatus2AndNothingOnStandardOutput) {
  const std::string good = Write("good.json", Result({10.0}).dump(2));
  // Each of these results differs from a good one in one field, so each refusal below is caused by
  // that field alone.
  nlohmann::ordered_json other_workload = Result({10.0});
  other_workload["workload"] = "zorvandi-round/0";
  nlohmann::ordered_json newer = Result({10.0});
  newer["format"] = 2;
  nlohmann::ordered_json no_stages = Result({10.0});
  no_stages.erase("stage_ms");
  nlohmann::ordered_json interrupted = Result({10.0});
  interrupted["interrupted"] = true;
  interrupted["score"] = nullptr;
  nlohmann::ordered_json other_program = Result({10.0});
  other_program["program"] = "something-else";
  struct Case {
    std::string file;
    const char* what;
  };
  // The missing path and the test's own folder fail at reading, with the system's error text; the
  // rest are read but refused for their content.
  const Case cases[] = {
      {(folder_ / "missing.json").string(), "cannot read it: No such file or directory"},
      {folder_.string(), "cannot read it: Is a directory"},
      {Write("torn.json", Result({10.0}).dump(2).substr(0, 40)), "not JSON"},
      {Write("empty.json", ""), "not JSON"},
      {Write("other-workload.json", other_workload.dump()), "of another workload"},
      {Write("newer.json", newer.dump()), "of result format 2, newer than the format 1"},
      {Write("no-stages.json", no_stages.dump()), "\"stage_ms\" is not an object"},
      {Write("interrupted.json", interrupted.dump()), "an interrupted run"},
      {Write("other-program.json", other_program.dump()), "not a zorvandi-bench result"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each bad file is tried both as the first and as the second argument, so the refusal does not
    // depend on its position.
    for (const bool bad_first : {false, true}) {
      const Outcome run =
          bad_first ? Run({"compare", c.file, good}) : Run({"compare", good, c.file});
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      // 18 is the 16 characters of "zorvandi-bench: " plus the 2 of ": " after the file name; the
      // tail is compared with itself, so this checks only that the line starts with the prefix,
      // the file and ": ".
      EXPECT_EQ(run.err, "zorvandi-bench: " + c.file + ": " + run.err.substr(18 + c.file.size()));
      EXPECT_TRUE(Has(run.err, c.what)) << run.err;
      // The only newline is the last character, so the error is exactly one line.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
    }
  }
}

// No result, one result, and an unknown option before two good ones: each must bring the compare
// usage with status 2.
TEST_F(CompareCommandTest, NeedsTwoResults) {
  const std::string good = Write("good.json", Result({10.0}).dump(2));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"compare"},
                                               {"compare", good},
                                               {"compare", "--frob", good, good}}) {
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Has(run.err, "Usage: zorvandi-bench compare")) << run.err;
  }
}

// Both files are named result.json, so a verdict line that used only the base name could not tell
// them apart; it must show the whole paths.
TEST_F(CompareCommandTest, SameNameInTwoFoldersIsToldApartByItsPath) {
  fs::create_directories(folder_ / "host1");
  fs::create_directories(folder_ / "host2");
  const std::string one = Write("host1/result.json", Result({10.0}).dump());
  const std::string two = Write("host2/result.json", Result({12.0}).dump());
  const Outcome run = Run({"compare", one, two});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, two + " against " + one + ": faster")) << run.out;
}

// The fourth line is cut to its first 50 characters, as if the save had stopped partway.
TEST_F(CompareCommandTest, HistoryReferencesAndATornLastLine) {
  // Three saved runs and a save cut short.
  std::string lines;
  for (const double score : {10.0, 12.0, 9.0}) {
    lines += HistoryLine(Result({score}).dump(), 1000000000);
  }
  fs::create_directories(HistoryPath().parent_path());
  std::ofstream(HistoryPath(), std::ios::binary)
      << lines << HistoryLine(Result({8.0}).dump(), 1000000000).substr(0, 50);

  const Outcome listing = Run({"history"});
  EXPECT_EQ(listing.status, 0);
  // @3 is the last whole line; the torn fourth is never listed, only reported on standard error
  // with its line number.
  EXPECT_TRUE(Has(listing.out, "@3  2001-09-09 01:46  command  1 thread, 10 s")) << listing.out;
  EXPECT_FALSE(Has(listing.out, "@4")) << listing.out;
  EXPECT_TRUE(Has(listing.out, "scores, oldest first: ")) << listing.out;
  EXPECT_TRUE(Has(listing.err, "line 4 is incomplete (a save was cut short) and was skipped"))
      << listing.err;

  // @best resolves to @2 (12.0 against 10.0, +20.0 %) and @last to @3 (9.0, -10.0 %), and the
  // verdict lines show both the alias and the number.
  const Outcome compare = Run({"compare", "@1", "@best", "@last"});
  ASSERT_EQ(compare.status, 0) << compare.err;
  EXPECT_TRUE(Has(compare.out, "@best (@2) against @1: faster, +20.0 %")) << compare.out;
  EXPECT_TRUE(Has(compare.out, "@last (@3) against @1: slower, -10.0 %")) << compare.out;

  // @4 is past the three whole lines, @0 is before the first, and @x has no number; each is
  // refused with status 2 and named in the error.
  for (const char* reference : {"@4", "@0", "@x"}) {
    SCOPED_TRACE(reference);
    const Outcome run = Run({"compare", "@1", reference});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Has(run.err, std::string("zorvandi-bench: ") + reference + ": ")) << run.err;
  }
  // A reference past the end is answered with the count and range of the saved runs.
  EXPECT_TRUE(Has(Run({"compare", "@1", "@4"}).err, "the history holds 3 saved runs (@1 to @3)"));
}

// The window saves its runs in the same history: one thread, 60 s, no stage
// times, "source": "window"; a window closed during its run leaves an
// interrupted one without a score.
TEST_F(CompareCommandTest, WindowRunsInTheHistory) {
  // A window run differs from a command run in seconds, source and health, and its stage times are
  // all zero.
  nlohmann::ordered_json window = Result({11.0});
  window["seconds"] = 60;
  window["stage_ms"] = {{"fill", 0.0},     {"image", 0.0},      {"encrypt", 0.0},
                        {"compress", 0.0}, {"decompress", 0.0}, {"decrypt", 0.0}};
  window["health"] = "disturbed";
  window["source"] = "window";
  nlohmann::ordered_json cut_short = window;
  cut_short["score"] = nullptr;
  cut_short["interrupted"] = true;
  cut_short["runs"] = {{{"score", nullptr}}};
  nlohmann::ordered_json command = Result({10.0});
  command["source"] = "command";
  fs::create_directories(HistoryPath().parent_path());
  // The first line has no "source" field, yet the listing shows it as "command" like the line that
  // names one.
  std::ofstream(HistoryPath(), std::ios::binary)
      << HistoryLine(Result({10.0}).dump(), 1000000000)  // saved before "source" was written
      << HistoryLine(command.dump(), 1000000060) << HistoryLine(window.dump(), 1000000120)
      << HistoryLine(cut_short.dump(), 1000000180);

  // The whole listing is compared exactly, so the column widths, the score column ("interrupted"
  // for the run without a score) and the sparkline are all fixed here.
  const Outcome listing = Run({"history"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out,
            " #  saved (UTC)       source   options               score  health\n"
            "@1  2001-09-09 01:46  command  1 thread, 10 s           10  clean\n"
            "@2  2001-09-09 01:47  command  1 thread, 10 s           10  clean\n"
            "@3  2001-09-09 01:48  window   1 thread, 60 s           11  disturbed\n"
            "@4  2001-09-09 01:49  window   1 thread, 60 s  interrupted  disturbed\n"
            "\n"
            // The median is 10: 11 is 10 % above it, the top block.
            "scores, oldest first: ▆▆█  10 to 11\n");

  // A window run compares like any other, by the same rules (this one was
  // disturbed); its stages were not timed.
  const Outcome compare = Run({"compare", "@1", "@best"});
  // The expected status is 0 even though @3 was disturbed and its verdict is "could not judge".
  ASSERT_EQ(compare.status, 0) << compare.err;
  EXPECT_TRUE(Has(compare.out, "@best (@3) against @1: could not judge: @best (@3) was disturbed"))
      << compare.out;
  // The fill column of @1 comes from Result's 1.0 ms; the window run's column shows dashes in
  // place of its zeros.
  EXPECT_TRUE(Has(compare.out, "\nfill         1.000           -      -\n")) << compare.out;

  // The interrupted one claims no score: @last, compare and --baseline say so.
  const std::string refusal = "zorvandi-bench: @last (@4) in " + HistoryPath().string() +
                              ": an interrupted run, which claims no score\n";
  // Compare and --baseline reach the same refusal for the interrupted @last, with the same text
  // and status 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compare", "@1", "@last"},
        std::vector<std::string>{"--baseline", "@last", "--seconds", "1"}}) {
    SCOPED_TRACE(args.front());
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, refusal);
  }
}

// No history file is written here, so the listing says where it would be and each reference is
// refused with a hint to --save.
TEST_F(CompareCommandTest, EmptyHistory) {
  const Outcome listing = Run({"history"});
  EXPECT_EQ(listing.status, 0);
  EXPECT_TRUE(Has(listing.out, "no saved runs in " + HistoryPath().string())) << listing.out;
  const std::string good = Write("good.json", Result({10.0}).dump(2));
  for (const char* reference : {"@last", "@best", "@1"}) {
    const Outcome run = Run({"compare", good, reference});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("zorvandi-bench: ") + reference + ": no saved runs in " +
                           HistoryPath().string() + " (zorvandi-bench --save adds one)\n");
  }
}

}  // namespace
