// A run with --save, --baseline, --per-core and pinned threads: one-second
// runs of the command in-process, with the history in a folder of the test.
#include <sched.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/round.h"
#include "cli/bench_command.h"
#include "command_fixture.h"
#include "measure/cpu_affinity.h"
#include "schema_check.h"

namespace {

namespace fs = std::filesystem;

// True when `part` occurs anywhere in `text`; an empty `part` always matches.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Counts occurrences, overlapping ones included, because each search restarts one past the last
// hit: "aaa" holds "aa" twice. The tests use it to count newlines, so a one-line message gives 1.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A one-run result of the given score, as --json writes it, cut down to
// what a comparison reads.
std::string Baseline(double score) {
  // The ordered variant keeps keys in the order they are set, so the dumped text lists them as
  // written here.
  nlohmann::ordered_json json;
  json["program"] = "zorvandi-bench";
  json["version"] = "0.1.0";
  json["zlib_version"] = "1.2.13";
  json["cpu_model"] = "Baseline CPU";
  json["threads"] = 1;
  json["score"] = score;
  json["stage_ms"] = {{"fill", 1.0},      {"image", 0.5},      {"encrypt", 12.0},
                      {"compress", 47.0}, {"decompress", 1.0}, {"decrypt", 11.0}};
  json["format"] = 1;
  json["workload"] = kRoundWorkload;
  json["interrupted"] = false;
  json["health"] = "clean";
  // A single run whose score equals the top-level score, so the summary and its one run agree.
  json["runs"] = {{{"score", score}}};
  return json.dump(2);
}

class RunOptionsTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    // Taken once per test, so every Run of a test shares one history folder: runs saved by earlier
    // calls are seen by later `history`, `compare` and `@last`.
    data_home_ = DataHome();
  }

  Outcome Run(const std::vector<std::string>& args) {
    CommandEnvironment environment = Environment();
    environment.online_cpus = 2;
    environment.xdg_data_home = data_home_.string();  // a test may point it elsewhere
    // Null and empty unless a test sets them before calling Run; each call copies the current
    // values into its environment.
    environment.stop = stop_;
    environment.round_hook = hook_;
    return CommandFixture::Run(args, environment);
  }

  fs::path data_home_;
  // Not owned: it points at a test's local atomic, which must outlive every Run call that uses it.
  std::atomic<int>* stop_ = nullptr;
  RoundHook hook_;
};

TEST_F(RunOptionsTest, SavedRunsAreListedAndServeAsBaseline) {
  for (int run = 0; run < 2; ++run) {
    // Both runs use the same seed, so the history shows the same settings twice.
    const Outcome saved = Run({"--seconds", "1", "--seed", "3", "--save"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(Has(saved.out, "score: ")) << saved.out;
  }
  const std::string file = (data_home_ / "zorvandi" / "results.jsonl").string();
  std::ifstream lines(file);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // rfind at position 0 tests for a prefix: each saved line must open with the saved_at key.
    EXPECT_EQ(line.rfind("{\"saved_at\":\"", 0), 0u) << line;
    EXPECT_EQ(SchemaErrors(line), "");
  }
  EXPECT_EQ(count, 2);

  const Outcome listing = Run({"history"});
  EXPECT_EQ(listing.status, 0);
  // Two saves give entries @1 and @2; the listing must show the second one.
  EXPECT_TRUE(Has(listing.out, "@2  ")) << listing.out;
  EXPECT_TRUE(Has(listing.out, "1 thread, 1 s, seed 3")) << listing.out;

  const Outcome compared = Run({"compare", "@1", "@last"});
  EXPECT_EQ(compared.status, 0) << compared.err;
  // With two entries saved, @last resolves to @2, and the heading names both.
  EXPECT_TRUE(Has(compared.out, "@last (@2) against @1: ")) << compared.out;
}

TEST_F(RunOptionsTest, AnInterruptedRunIsNotSaved) {
  std::atomic<int> stop{0};
  stop_ = &stop;
  // Requests SIGINT during the decrypt stage of every round, so the first round ends the run; 130
  // is 128 plus SIGINT's number 2.
  hook_ = [&stop](int32_t, int32_t, RoundStage stage, ByteSet&) {
    if (stage == RoundStage::kDecrypt) stop.store(SIGINT);
  };
  const Outcome run = Run({"--seconds", "1", "--save"});
  EXPECT_EQ(run.status, 130);
  EXPECT_TRUE(Has(run.out, "interrupted")) << run.out;
  // Not even an empty history file may be created.
  EXPECT_FALSE(fs::exists(data_home_ / "zorvandi" / "results.jsonl"));
}

TEST_F(RunOptionsTest, UnwritableHistoryStillPrintsTheResultWithStatus5) {
  // A file where the data folder should be: no folder can be made there,
  // whoever runs the test.
  data_home_ = Write("not-a-folder", "");
  // The same failure is checked for text output and for --json output.
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> args = {"--seconds", "1", "--save"};
    if (json) args.push_back("--json");
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 5);
    if (json) {
      EXPECT_EQ(SchemaErrors(run.out), "");
    } else {
      EXPECT_TRUE(Has(run.out, "score: ")) << run.out;
    }
    // Standard error holds exactly one line: the warning.
    EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    // The folder it could not create is `zorvandi` beneath the file, which fails with ENOTDIR.
    EXPECT_EQ(run.err.rfind("zorvandi-bench: warning: the result was not saved: cannot create the "
                            "folder " +
                                data_home_.string() + "/zorvandi: Not a directory\n",
                            0),
              0u)
        << run.err;
  }
}

TEST_F(RunOptionsTest, BaselineGivesStatus4OnlyWhenThisRunIsSlower) {
  // A score of 100000 is a round every 0.6 ms, far beyond any machine; one
  // round counted in a second already scores 0.6, far above 0.01.
  const std::string fast = Write("fast.json", Baseline(100000.0));
  const std::string slow = Write("slow.json", Baseline(0.01));
  // A real run on a busy machine may be disturbed: then it cannot be
  // judged, which gives status 6 and says so instead.
  const Outcome slower = Run({"--seconds", "1", "--baseline", fast});
  // The leading newline makes the match start at the beginning of the health line.
  if (Has(slower.out, "\nhealth: disturbed")) {
    EXPECT_EQ(slower.status, 6) << slower.err;
    EXPECT_TRUE(Has(slower.out,
                    "this run against fast.json: could not judge: this run was "
                    "disturbed: "))
        << slower.out;
  } else {
    EXPECT_EQ(slower.status, 4) << slower.err;
    EXPECT_TRUE(Has(slower.out, "this run against fast.json: slower")) << slower.out;
  }
  const Outcome faster = Run({"--seconds", "1", "--baseline", slow, "--json"});
  EXPECT_EQ(SchemaErrors(faster.out), "");
  const nlohmann::json json = nlohmann::json::parse(faster.out);
  // The verdict depends on this run's own health, read from its JSON, so both outcomes are
  // accepted.
  const bool clean = json["health"] == "clean";
  EXPECT_EQ(faster.status, clean ? 0 : 6) << faster.err;
  // The second entry of the comparison results carries its comparison against the first.
  EXPECT_EQ(json["baseline_comparison"]["results"][1]["against_first"]["verdict"],
            clean ? "faster" : "could not judge");
  // A bad baseline is found before the run: nothing runs, nothing is printed.
  const Outcome missing = Run({"--seconds", "1", "--baseline", (folder_ / "none.json").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(Has(missing.err, "none.json: cannot read it")) << missing.err;
  // No run has been saved in this test's fresh folder, so @last names nothing and the command
  // stops with status 2.
  const Outcome empty_history = Run({"--seconds", "1", "--baseline", "@last"});
  EXPECT_EQ(empty_history.status, 2);
  EXPECT_EQ(empty_history.out, "");
}

TEST_F(RunOptionsTest, PerCoreRunsOneRowForEachAllowedCpu) {
  const AllowedCpus allowed = AllowedCpusOfThisThread();
  ASSERT_EQ(allowed.error, "");
  const Outcome text = Run({"--per-core", "--seconds", "1", "--seed", "5"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The table: its head line, a row for each CPU, then the spread.
  const std::size_t head = text.out.find("\ncpu ");
  ASSERT_NE(head, std::string::npos) << text.out;
  std::istringstream table(text.out.substr(head + 1));
  std::string line;
  std::getline(table, line);
  EXPECT_TRUE(Has(line, "score  vs median")) << line;
  std::vector<std::string> rows;
  while (std::getline(table, line) && line.rfind("median ", 0) != 0) rows.push_back(line);
  ASSERT_EQ(rows.size(), allowed.cpus.size()) << text.out;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    // stoi reads the number at the start of the row, the CPU id, and the rows must follow the
    // allowed CPUs in order.
    EXPECT_EQ(std::stoi(rows[index]), allowed.cpus[index]) << rows[index];
    EXPECT_TRUE(Has(rows[index], " %")) << rows[index];
  }
  EXPECT_TRUE(Has(line, "spread")) << line;
  for (const int32_t cpu : allowed.cpus) {
    EXPECT_TRUE(Has(text.out, "pinned: to CPU " + std::to_string(cpu))) << text.out;
  }

  const Outcome json_run = Run({"--per-core", "--seconds", "1", "--json"});
  ASSERT_EQ(json_run.status, 0) << json_run.err;
  EXPECT_EQ(SchemaErrors(json_run.out), "");
  const nlohmann::json json = nlohmann::json::parse(json_run.out);
  ASSERT_EQ(json["per_core"].size(), allowed.cpus.size());
  ASSERT_EQ(json["runs"].size(), allowed.cpus.size());
  for (std::size_t index = 0; index < allowed.cpus.size(); ++index) {
    EXPECT_EQ(json["per_core"][index]["cpu"], allowed.cpus[index]);
    // Each per-core entry matches the run of the same index, and that run's single thread is
    // pinned to that CPU alone.
    EXPECT_EQ(json["per_core"][index]["score"], json["runs"][index]["score"]);
    EXPECT_EQ(json["runs"][index]["pinned_cpu_per_thread"], nlohmann::json({allowed.cpus[index]}));
  }
}

TEST_F(RunOptionsTest, ThreadsArePinnedUnlessNoPin) {
  const AllowedCpus allowed = AllowedCpusOfThisThread();
  // Two pinned threads need two allowed CPUs; the pins go to the first two, in order.
  ASSERT_GE(allowed.cpus.size(), 2u);
  const Outcome pinned = Run({"--threads", "2", "--seconds", "1", "--json"});
  ASSERT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_EQ(nlohmann::json::parse(pinned.out)["runs"][0]["pinned_cpu_per_thread"],
            nlohmann::json({allowed.cpus[0], allowed.cpus[1]}));
  const Outcome unpinned = Run({"--threads", "2", "--seconds", "1", "--json", "--no-pin"});
  ASSERT_EQ(unpinned.status, 0) << unpinned.err;
  EXPECT_EQ(nlohmann::json::parse(unpinned.out)["runs"][0]["pinned_cpu_per_thread"],
            nlohmann::json({nullptr, nullptr}));
}

TEST_F(RunOptionsTest, PerCoreTakesNoThreadCount) {
  // Each combination is refused before anything runs: status 2 and nothing on standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--per-core", "--threads", "2"}, {"--per-core", "--no-pin"}}) {
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
