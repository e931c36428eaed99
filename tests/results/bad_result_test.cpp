// Result files and history lines are outside input: each bad one gives one
// clear line, none crashes, hangs or takes memory beyond a bound. The same
// table goes through the text reader and the file reader.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "results/history.h"
#include "results/json_input.h"
#include "results/result_file.h"
#include "results/comparison_reader.h"
#include "results/result_json.h"
#include "tests/bench/memory_limit.h"
#include "tests/results/bad_results.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace bad_results;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class BadResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvandi-bad-result-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  fs::path folder_;
};

void ExpectOneLine(const LoadedResult& loaded, const std::string& part, const std::string& name) {
  EXPECT_TRUE(Has(loaded.error, part)) << name << ": " << loaded.error.substr(0, 300);
  EXPECT_EQ(loaded.error.find('\n'), std::string::npos) << name;
  EXPECT_LE(loaded.error.size(), 300u) << name;
}

TEST_F(BadResultTest, TheGoodResultIsRead) {
  const LoadedResult loaded = ReadResultFile(Write("good.json", Good().dump(2)));
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.result.threads, 2);
  EXPECT_EQ(loaded.result.run_scores.size(), 3u);
  EXPECT_DOUBLE_EQ(loaded.result.score, loaded.result.run_scores[1]);
}

TEST_F(BadResultTest, EachBadResultGivesOneClearLine) {
  for (const BadResult& bad : BadResults()) {
    ASSERT_FALSE(bad.text.empty() && std::string(bad.name) != "empty") << bad.name;
    ExpectOneLine(ParseResult(bad.text, "bad.json"), bad.error, bad.name);
    ExpectOneLine(ReadResultFile(Write("bad.json", bad.text)), bad.error, bad.name);
  }
}

TEST_F(BadResultTest, FilesThatAreNoResultFiles) {
  // Larger than any result, taking no room: the size alone refuses it.
  const fs::path sparse = folder_ / "sparse.json";
  Write("sparse.json", "");
  fs::resize_file(sparse, kMaxResultBytes + 1);
  const struct {
    fs::path file;
    const char* error;
  } cases[] = {
      {"/dev/zero", "not JSON"},
      {folder_, "cannot read it: Is a directory"},
      {folder_ / "missing.json", "cannot read it: No such file or directory"},
      {sparse, "larger than 1 GiB, which no result is"},
  };
  for (const auto& c : cases) ExpectOneLine(ReadResultFile(c.file), c.error, c.file.string());
}

// The round times of a long run are passed over, not kept: 20 MB of them
// read within 16 MiB more address space, where keeping them would take
// some 60 MB. The 10 MB field and the deep nesting are refused within it.
TEST_F(BadResultTest, MemoryStaysBounded) {
  if (!kAddressSpaceCapsWork) GTEST_SKIP() << "address-space caps say nothing under ASan";
  Json long_run = Good();
  // Three million rounds in one list: 21 MB.
  std::string times = "[";
  for (int round = 0; round < 3'000'000; ++round) times += round ? ",52.123" : "52.123";
  times += "]";
  std::string text = long_run.dump();
  const std::string key = "\"round_ms_per_thread\":";
  text.insert(text.find(key) + key.size() + 1, times + ",");
  const fs::path long_file = Write("long.json", text);
  ASSERT_GT(fs::file_size(long_file), 20u << 20);
  const fs::path big_field =
      Write("field.json", Changed([](Json& j) { j["cpu_model"] = std::string(10 << 20, 'x'); }));
  const fs::path deep = Write("deep.json", std::string(100000, '['));
  EXPECT_EXIT(
      {
        KeepLargeBlocksOutOfTheHeap();
        if (!CapAddressSpace(16 << 20)) _exit(3);
        const bool read = ReadResultFile(long_file).error.empty();
        const bool refused =
            !ReadResultFile(big_field).error.empty() && !ReadResultFile(deep).error.empty();
        _exit(read && refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A history line is read as a result file is: a damaged one is skipped
// with its reason, and the runs after it keep their numbers. A line of a
// newer format is listed (what it says may still be shown); a comparison
// refuses it with its own line.
TEST_F(BadResultTest, BadHistoryLinesAreDamaged) {
  const fs::path history = folder_ / "zorvandi" / "results.jsonl";
  fs::create_directories(history.parent_path());
  std::string text = HistoryLine(Good().dump(), 0);
  for (const BadResult& bad : BadResults()) {
    // A line of the history has no newline inside; these stand for one.
    std::string line = bad.text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    text += line + "\n";
  }
  text += HistoryLine(Good().dump(), 60);
  Write("zorvandi/results.jsonl", text);
  const History read = ReadHistory(history);
  EXPECT_EQ(read.error, "");
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_TRUE(Has(read.entries[1].line, "\"format\": 2")) << read.entries[1].line.substr(0, 100);
  EXPECT_EQ(read.entries[2].number, 3);
  // The empty line is no line at all.
  ASSERT_EQ(read.damaged.size(), BadResults().size() - 2);
  for (const DamagedLine& damaged : read.damaged) {
    EXPECT_GE(damaged.after, 1u);
    EXPECT_LE(damaged.after, 2u);
    EXPECT_FALSE(damaged.reason.empty());
    EXPECT_EQ(damaged.reason.find('\n'), std::string::npos);
  }
  EXPECT_EQ(read.warnings.size(), read.damaged.size());
}

}  // namespace
