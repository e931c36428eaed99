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
#include "results/result_file.h"
#include "results/result_json.h"
#include "tests/bench/memory_limit.h"
#include "tests/results/shaped_result.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A result as --json writes it: two threads, three runs.
Json Good() { return Json::parse(ResultJson(ShapedRecord())); }

std::string Changed(const std::function<void(Json&)>& change) {
  Json json = Good();
  change(json);
  return json.dump(2);
}

// The good result's text with its first `from` replaced by `to`.
std::string Replaced(const std::string& from, const std::string& to) {
  std::string text = Good().dump();
  const std::size_t at = text.find(from);
  return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

struct BadResult {
  const char* name;
  std::string text;
  const char* error;  // part of the error line
};

std::vector<BadResult> BadResults() {
  const std::string score = "\"score\":" + Good()["score"].dump();
  return {
      {"not JSON", "zorvandi-bench 11.36\n", "not JSON"},
      {"empty", "", "not JSON"},
      {"a list", "[1, 2]", "not a zorvandi-bench result"},
      {"threads of the wrong type", Changed([](Json& j) { j["threads"] = "two"; }),
       "\"threads\" is not a whole number"},
      {"threads -3", Changed([](Json& j) { j["threads"] = -3; }),
       "\"threads\" is -3, outside 1 to 65536"},
      {"seconds 0", Changed([](Json& j) { j["seconds"] = 0; }),
       "\"seconds\" is 0, outside 1 to 3600"},
      {"negative score", Changed([](Json& j) { j["score"] = -1.5; }),
       "\"score\" is -1.5, outside 0 or more"},
      {"negative run score", Changed([](Json& j) { j["runs"][1]["score"] = -2; }),
       "\"runs[1].score\" is -2"},
      {"negative stage", Changed([](Json& j) { j["stage_ms"]["fill"] = -0.5; }),
       "\"stage_ms.fill\" is -0.5"},
      {"seed beyond 32 bits", Changed([](Json& j) { j["seed"] = 4294967296; }),
       "\"seed\" is 4294967296"},
      {"health of no verdict", Changed([](Json& j) { j["health"] = "great"; }),
       "\"health\" is not \"clean\" or \"disturbed\""},
      {"NaN", Replaced(score, "\"score\":NaN"), "not JSON"},
      {"Infinity", Replaced(score, "\"score\":Infinity"), "not JSON"},
      {"a number beyond double", Replaced(score, "\"score\":1e999"), "not JSON"},
      {"a text field of 2000 bytes", Changed([](Json& j) { j["cpu_model"] = std::string(2000, 'x'); }),
       "\"cpu_model\" is longer than 1000 characters"},
      {"a field of 10 MB", Changed([](Json& j) { j["cpu_model"] = std::string(10 << 20, 'x'); }),
       "holds a text, a number or a run of blanks longer than 1 MiB"},
      {"10 MB of blanks", std::string(10 << 20, ' ') + "{}", "longer than 1 MiB"},
      {"deep nesting", std::string(100000, '['), "nested deeper than 32 levels"},
      {"deep nesting in a field", Replaced("\"seed\":7", "\"seed\":" + std::string(40, '[')),
       "nested deeper than 32 levels"},
      {"older format", Changed([](Json& j) { j["format"] = 0; }), "of result format 0, older"},
      {"newer format", Changed([](Json& j) { j["format"] = 2; }),
       "of result format 2, newer than the format 1"},
      {"score 0 with scored runs", Changed([](Json& j) { j["score"] = 0; }),
       "contradicts itself: its score 0 is not"},
      {"score of one run, not the median",
       Changed([](Json& j) { j["score"] = j["runs"][0]["score"]; }), "contradicts itself: its score"},
      {"a run of another thread count",
       Changed([](Json& j) { j["runs"][2]["rounds_per_thread"].push_back(5); }),
       "contradicts itself: run 3 has 3 threads, the result 2"},
      {"a run's rounds against its threads'",
       Changed([](Json& j) { j["runs"][0]["rounds"] = j["runs"][0]["rounds"].get<int>() + 1; }),
       "contradicts itself: run 1 counts"},
      {"the rounds against the runs'",
       Changed([](Json& j) { j["rounds"] = j["rounds"].get<int>() + 1; }),
       "contradicts itself: it counts"},
  };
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
  // 300 MB that take no room: the size alone refuses it.
  const fs::path sparse = folder_ / "sparse.json";
  Write("sparse.json", "");
  fs::resize_file(sparse, 300u << 20);
  const struct {
    fs::path file;
    const char* error;
  } cases[] = {
      {"/dev/zero", "not JSON"},
      {folder_, "cannot read it: Is a directory"},
      {folder_ / "missing.json", "cannot read it: No such file or directory"},
      {sparse, "larger than 256 MiB, which no result is"},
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
