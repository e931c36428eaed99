// zorvandi-bench --save under a limit on file sizes (ulimit -f) smaller than
// the history it appends to: one clear warning, exit status 5, the report
// still printed, and the history as it was. One run of a second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "limited_program.h"
#include "results/result_json.h"
#include "tests/results/shaped_result.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = ZORVANDI_BENCH_PROGRAM;

std::string Contents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

TEST(SaveLimit, FileSizeLimitGivesExitFiveAndKeepsTheHistory) {
  char pattern[] = "/tmp/zorvandi-save-limit-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path history = folder / "zorvandi" / "results.jsonl";
  fs::create_directories(history.parent_path());
  {
    std::ofstream out(history, std::ios::binary);
    for (int line = 0; line < 8; ++line) out << HistoryLine(ShapedRecord(2, 2), 1000000000);
  }
  const std::string before = Contents(history);
  Limits limits;
  // Below the history's size, above what the report writes to its file.
  limits.file_size = before.size() - 1;
  ASSERT_GT(limits.file_size, 16u * 1024);
  const FinishedProgram run =
      RunLimited(kProgram, {"--seconds", "1", "--save"}, folder.string(), limits);
  EXPECT_EQ(run.signal, 0) << "25 is SIGXFSZ";
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_NE(run.err.find("zorvandi-bench: warning: the result was not saved: cannot write to " +
                         history.string() + ": File too large"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("score"), std::string::npos) << run.out;
  EXPECT_TRUE(Contents(history) == before) << "the history changed";
  fs::remove_all(folder);
}

}  // namespace
