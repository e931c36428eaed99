// zorvandi-bench report --html and --html on compare as commands: what they
// write, and bad input that gives one line and the right exit status. The
// pages themselves are checked in a browser by tests/html. No rounds run
// here.
#include "cli/report_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/html_report.h"
#include "command_fixture.h"
#include "results/history.h"
#include "results/mann_whitney.h"
#include "results/result_json.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Reads the whole file in binary mode, so its bytes come back without line-ending translation.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One run of one thread of a few rounds of about 2.4 ms, made by `cpu_model`.
ResultRecord Record(const std::string& cpu_model, double round_ms) {
  // The five round times spread around round_ms, and the score is 600 / round_ms: 2.5 ms gives 240
  // and 2.0 gives 300, the figures the page tests look for.
  ResultRecord record;
  // In MachineFacts order: version, zlib version, compiler, CPU model and online CPUs, as the JSON
  // test in report_test.cpp reads them back.
  record.facts = {"0.1.0", "1.3.1", "GCC 14", cpu_model, 2};
  record.options.seconds = 1;
  ThreadResult thread;
  thread.seed = 3;
  thread.rounds = 5;
  thread.round_counter = 5;
  thread.round_ms = {round_ms, round_ms + 0.125, round_ms - 0.125, round_ms, round_ms + 0.5};
  thread.elapsed_ms = 5 * round_ms + 0.5;
  thread.score = 600.0 / round_ms;
  thread.stage_ms = {1.0, 0.5, 2.0, 7.0, 0.5, 1.0};
  thread.wall_ms = thread.elapsed_ms;
  RunRecord run;
  run.result.threads = {thread};
  run.health.thread_cpu_share = {0.99};
  // The verdict carries one unchecked note, so the page has a health text to show.
  run.verdict.unchecked = {"steal (no /proc/stat)"};
  record.series.runs = {run};
  return record;
}

using ReportCommand = CommandFixture;

// The CPU model of the file is HTML markup, so the page must show it escaped. The saved run is
// reached both by "@1" and by "@all". With a file name given to --html, nothing is written to
// stdout or stderr.
TEST_F(ReportCommand, WritesOnePageOfFilesAndSavedRunsWithTheirTextsEscaped) {
  const std::string first = Write("a.json", ResultJson(Record("<script>alert(1)</script>", 2.5)));
  // AppendHistoryLine returns an empty string when the line was added; a non-empty return is its
  // error.
  ASSERT_EQ(AppendHistoryLine(HistoryPath(), HistoryLine(Record("Saved CPU", 2.25), 1765603812)),
            "");
  const std::string page = (folder_ / "report.html").string();
  const Outcome outcome = Run({"report", "--html", page, first, "@1", "@all"}, Environment());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "");
  const std::string html = ReadAll(page);
  EXPECT_TRUE(Has(html, "&lt;script&gt;alert(1)&lt;/script&gt;"));
  // No "<script" may appear anywhere in the page, so the page must carry no script element of its
  // own either.
  EXPECT_FALSE(Has(html, "<script"));
  EXPECT_TRUE(Has(html, "Saved CPU"));
  EXPECT_TRUE(Has(html, "@1 against a.json"));  // the comparison of the two
  EXPECT_TRUE(Has(html, "@1"));
  EXPECT_TRUE(Has(html, "Score over time"));
  EXPECT_TRUE(Has(html, "240.000"));  // the first run's score, 600 / 2.5
}

TEST_F(ReportCommand, BadInputGivesOneLineAndItsStatus) {
  const std::string good = Write("good.json", ResultJson(Record("CPU", 2.5)));
  const std::string bad = Write("bad.json", "{\"program\": \"zorvandi-bench\"");
  const std::string page = (folder_ / "page.html").string();
  const std::string no_folder = (folder_ / "no-such-folder" / "page.html").string();
  // A status of 2 is for bad input and 1 for a page that cannot be written. Errors about how the
  // command was called span three lines, and errors about a file or saved run span one.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string says;
    int lines;
  } cases[] = {
      {"a missing file",
       {"report", "--html", page, "missing.json"},
       2,
       "zorvandi-bench: missing.json: cannot read it: No such file or directory\n",
       1},
      {"a file that is not JSON", {"report", "--html", page, bad}, 2, "not JSON", 1},
      {"a saved run not there", {"report", "--html", page, "@3"}, 2, "@3", 1},
      {"no --html", {"report", good}, 2, "report: needs --html FILE", 3},
      {"--html without a name", {"report", good, "--html"}, 2, "--html needs a file name", 3},
      {"no result", {"report", "--html", page}, 2, "needs a result file", 3},
      {"an unknown option",
       {"report", "--json", "--html", page, good},
       2,
       "unknown option --json",
       3},
      {"a page that cannot be written",
       {"report", "--html", no_folder, good},
       1,
       "cannot write the HTML report",
       1},
      {"compare's page that cannot be written",
       {"compare", "--html", no_folder, good, good},
       1,
       "cannot write the HTML report",
       1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const Outcome outcome = Run(test.args, Environment());
    EXPECT_EQ(outcome.status, test.status);
    EXPECT_TRUE(Has(outcome.err, test.says)) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), test.lines) << outcome.err;
    // The page path is never created by any case: cases that fail before writing leave no file,
    // and the failed writes aim at no_folder instead.
    EXPECT_FALSE(fs::exists(page));
  }
}

// compare with --html prints its text as usual and writes the same verdict into the page.
TEST_F(ReportCommand, CompareWritesItsPageBesideItsText) {
  const std::string first = Write("first.json", ResultJson(Record("CPU", 2.5)));
  const std::string second = Write("second.json", ResultJson(Record("CPU", 2.0)));
  const std::string page = (folder_ / "compare.html").string();
  const Outcome outcome = Run({"compare", "--html", page, first, second}, Environment());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(Has(outcome.out, "second.json against first.json: faster"));
  const std::string html = ReadAll(page);
  EXPECT_TRUE(Has(html, "second.json against first.json: faster"));
  EXPECT_TRUE(Has(html, "with 1 and 1 runs no difference can reach p below 1"));
  // Scores 300 against 240: (300 - 240) / 240 = 25.0 %.
  EXPECT_TRUE(Has(html, "a difference of 25.0 %"));  // 300 against 240
}

// 2 / C(n + m, n), worked by hand: C(6, 3) = 20, C(10, 5) = 252,
// C(4, 1) = 4, C(13, 5) = 1287.
TEST(SmallestPValue, IsTwoOverTheWaysToChooseTheFirstSidesRanks) {
  // Each row holds the two run counts, the smallest p they allow, and its text. The text rounds p
  // to two significant figures: 2/252 = 0.00794 shows as 0.0079, and 2/1287 = 0.00155 as 0.0016.
  const struct {
    std::size_t n, m;
    double p;
    const char* words;
  } cases[] = {
      {3, 3, 0.1, "with 3 and 3 runs no difference can reach p below 0.1"},
      {5, 5, 2.0 / 252, "with 5 and 5 runs no difference can reach p below 0.0079"},
      {1, 3, 0.5, "with 1 and 3 runs no difference can reach p below 0.5"},
      {5, 8, 2.0 / 1287, "with 5 and 8 runs no difference can reach p below 0.0016"},
      {1, 1, 1.0, "with 1 and 1 runs no difference can reach p below 1"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.words);
    EXPECT_DOUBLE_EQ(SmallestPValue(test.n, test.m), test.p);
    // The value must not depend on which side has more runs.
    EXPECT_DOUBLE_EQ(SmallestPValue(test.m, test.n), test.p);
    EXPECT_EQ(SmallestPValueText(test.n, test.m), test.words);
  }
}

}  // namespace
