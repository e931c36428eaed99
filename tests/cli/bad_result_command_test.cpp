// The real zorvandi-bench given bad results through `compare` and
// --baseline: exit status 2, one line on standard error naming the file,
// nothing on standard output, no signal, within a cap on its address space
// (and a CPU-time limit that stands in for "does not hang"). And a damaged
// history: its warnings once per command, its damaged lines listed where
// they are, the numbers the same in `history` and `compare`.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "limited_program.h"
#include "results/history.h"
#include "tests/bench/memory_limit.h"
#include "tests/results/bad_results.h"

namespace {

namespace fs = std::filesystem;
using bad_results::BadResult;
using bad_results::BadResults;
using bad_results::Good;

const std::string kProgram = ZORVANDI_BENCH_PROGRAM;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class BadResultCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvandi-bad-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    good_ = Write("good.json", Good().dump(2));
    // 256 MiB: a few times what the program needs, far below what reading a
    // bad file whole would take.
    if (kAddressSpaceCapsWork) limits_.address_space = rlim_t{256} << 20;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path file = folder_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }

  FinishedProgram Run(const std::vector<std::string>& args) {
    return RunLimited(kProgram, args, (folder_ / "data").string(), limits_);
  }

  // Refused as the command refuses a bad result: 2, one line, no output.
  static void ExpectRefused(const FinishedProgram& run, const std::string& file,
                            const std::string& part, const std::string& name) {
    EXPECT_EQ(run.signal, 0) << name;
    EXPECT_EQ(run.status, 2) << name << ": " << run.err.substr(0, 300);
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(Count(run.err, "\n"), 1u) << name << ": " << run.err.substr(0, 300);
    EXPECT_TRUE(Has(run.err, "zorvandi-bench: " + file + ": ")) << name << ": " << run.err;
    EXPECT_TRUE(Has(run.err, part)) << name << ": " << run.err.substr(0, 300);
  }

  fs::path folder_;
  std::string good_;
  Limits limits_;
};

TEST_F(BadResultCommandTest, TheGoodResultCompares) {
  const FinishedProgram run = Run({"compare", good_, good_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "same within noise, +0.0 %")) << run.out;
}

TEST_F(BadResultCommandTest, BadFilesThroughCompareAndBaseline) {
  std::vector<BadResult> cases = BadResults();
  cases.push_back({"/dev/zero", "", "not JSON"});
  cases.push_back({"a directory", "", "cannot read it: Is a directory"});
  for (const BadResult& bad : cases) {
    std::string file;
    if (std::string(bad.name) == "/dev/zero") {
      file = "/dev/zero";
    } else if (std::string(bad.name) == "a directory") {
      file = folder_.string();
    } else {
      file = Write("bad.json", bad.text);
    }
    ExpectRefused(Run({"compare", good_, file}), file, bad.error, bad.name);
    // Read before the run, so that no round runs for a bad baseline.
    ExpectRefused(Run({"--seconds", "1", "--baseline", file}), file, bad.error, bad.name);
  }
}

// A pipe that never ends: refused once the first run of blanks is too long.
TEST_F(BadResultCommandTest, EndlessInputThroughAPipe) {
  const std::string fifo = (folder_ / "endless").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    const std::string blanks(65536, ' ');
    while (fd >= 0 && write(fd, blanks.data(), blanks.size()) > 0) {
    }
    _exit(0);  // the reader went away (EPIPE)
  }
  const FinishedProgram run = Run({"compare", good_, fifo});
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  ExpectRefused(run, fifo, "longer than 1 MiB", "endless pipe");
}

TEST_F(BadResultCommandTest, DamagedHistoryWarnsOncePerCommand) {
  nlohmann::json negative = Good();
  negative["threads"] = -3;
  Write("data/zorvandi/results.jsonl", HistoryLine(Good().dump(), 0) + "not json\n" +
                                           HistoryLine(negative.dump(), 0) +
                                           HistoryLine(Good().dump(), 60));
  const FinishedProgram compare = Run({"compare", "@1", "@1", "@1", "@best", "@2"});
  EXPECT_EQ(compare.status, 0) << compare.err;
  EXPECT_EQ(Count(compare.err, "\n"), 2u) << compare.err;
  EXPECT_EQ(Count(compare.err, "line 2 is not a saved result"), 1u) << compare.err;
  EXPECT_EQ(Count(compare.err,
                  "line 3 is not a saved result and was skipped: not of the "
                  "zorvandi-bench result schema: \"threads\" is -3"),
            1u)
      << compare.err;
  // @2 is the fourth line in both.
  EXPECT_TRUE(Has(compare.out, "@2")) << compare.out;
  const FinishedProgram history = Run({"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(Count(history.err, "\n"), 2u) << history.err;
  const std::size_t first = history.out.find("\n@1 ");
  const std::size_t damaged = history.out.find("line 2: not JSON");
  const std::size_t schema = history.out.find("line 3: not of the zorvandi-bench result schema");
  const std::size_t second = history.out.find("\n@2 ");
  ASSERT_NE(second, std::string::npos) << history.out;
  EXPECT_LT(first, damaged) << history.out;
  EXPECT_LT(damaged, schema) << history.out;
  EXPECT_LT(schema, second) << history.out;
  EXPECT_EQ(Count(history.out, "damaged\n"), 2u) << history.out;
  EXPECT_FALSE(Has(history.out, "@3")) << history.out;
  // No @3: the damaged lines have no number to compare by.
  const FinishedProgram third = Run({"compare", "@1", "@3"});
  EXPECT_EQ(third.status, 2);
  EXPECT_TRUE(Has(third.err, "@3: the history holds 2 saved runs (@1 to @2)")) << third.err;
}

}  // namespace
