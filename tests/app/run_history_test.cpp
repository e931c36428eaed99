// The window's runs in the history: the record the recorder builds is the
// command's record from the window, and a history that cannot be written
// costs the run nothing.
#include "app/run_history.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bench/score.h"
#include "results/comparison_reader.h"
#include "results/history_reader.h"
#include "results/result_json.h"

namespace {

namespace fs = std::filesystem;

// Twenty rounds, so the made-up run holds twenty round times and the checks can look up the
// fourth.
constexpr int32_t kRounds = 20;

// Builds one window run by hand; a cut-short run keeps its rounds and round times but has a
// shorter elapsed time and no score, so both record shapes come from the same inputs.
WindowRun MadeUpRun(bool finished) {
  WindowRun run;
  run.seed = -5;  // an uptime reading past the counter's wrap
  run.finished = finished;
  run.round_counter = kRounds;
  run.elapsed_ms = finished ? 60012.0 : 1234.0;
  run.score = finished ? ComputeScore(kRounds, 60012.0) : 0.0;
  // Round times of 3000, 3001, ... 3019 ms, so index 3 holds 3003.0 and any shift or reordering
  // would show.
  for (int32_t round = 0; round < kRounds; ++round) run.round_ms.push_back(3000.0 + round);
  // Wall and CPU times feed the thread CPU share checked below.
  run.wall_ms = 60100.0;
  run.cpu_ms = 60000.0;
  return run;
}

// Fixed machine facts; the record's cpu_model must come from the fourth field.
const MachineFacts kFacts{"0.1.0", "1.2.13", "GCC 12.2.0", "Made-up CPU", 4};

TEST(WindowRecord, IsTheCommandsRecordFromTheWindow) {
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "finished" : "cut short");
    const WindowRun run = MadeUpRun(finished);
    const std::string line = HistoryLine(WindowRecord(run, kFacts), 1000000000);
    const nlohmann::json json = nlohmann::json::parse(line);
    EXPECT_EQ(json["source"], "window");
    EXPECT_EQ(json["program"], "zorvandi-bench");
    EXPECT_EQ(json["threads"], 1);
    // Sixty for both finished and cut-short runs, so this field does not follow elapsed_ms, which
    // is 1234 ms when cut short.
    EXPECT_EQ(json["seconds"], 60);
    EXPECT_TRUE(json["seed"].is_null());
    // The seed -5 read as an unsigned 32-bit value is 2^32 - 5 = 4294967291; it appears in the
    // seeds list while the single seed field stays null.
    EXPECT_EQ(json["seeds"], nlohmann::json::array({4294967291u}));
    EXPECT_EQ(json["rounds"], kRounds);
    EXPECT_EQ(json["interrupted"], !finished);
    EXPECT_TRUE(json["signal"].is_null());
    EXPECT_EQ(json["cpu_model"], "Made-up CPU");
    const nlohmann::json& first = json["runs"][0];
    EXPECT_EQ(first["round_ms_per_thread"][0].size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(first["round_ms_per_thread"][0][3], 3003.0);
    // The share is cpu_ms over wall_ms, 60000 / 60100, about 0.9983.
    EXPECT_DOUBLE_EQ(first["health"]["thread_cpu_share"][0].get<double>(), 60000.0 / 60100.0);

    // The same line goes back through both the history reader and the result reader, so a window
    // record must be one that each of them accepts.
    const std::optional<HistoryEntry> entry = ParseHistoryEntry(line);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->source, "window");
    EXPECT_EQ(entry->interrupted, !finished);
    const LoadedResult loaded = ParseResult(line, "@1");
    if (finished) {
      // (20 + 0.01 - 1) / 100, the score the result line shows.
      EXPECT_EQ(json["score_text"], "0.1901");
      ASSERT_TRUE(entry->score);
      EXPECT_EQ(*entry->score, run.score);
      EXPECT_EQ(loaded.error, "");
      EXPECT_EQ(loaded.result.score, run.score);
      EXPECT_EQ(loaded.result.threads, 1);
    } else {
      EXPECT_TRUE(json["score"].is_null());
      EXPECT_FALSE(entry->score);
      // A cut-short run is refused as a result with this exact message, not read with a zero
      // score.
      EXPECT_EQ(loaded.error, "an interrupted run, which claims no score");
    }
  }
}

TEST(KeepsRunHistory, OnUnlessTheVariableSaysOtherwise) {
  const struct {
    const char* value;
    bool keeps;
  } cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}};
  for (const auto& row : cases) {
    EXPECT_EQ(KeepsRunHistory(row.value), row.keeps) << (row.value ? row.value : "unset");
  }
}

// Reads the whole file as bytes so that line endings and the final newline are compared exactly.
std::string Contents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Drives the recorder as the core does for a run of three rounds.
void RecordThreeRounds() {
  // Start, each round, end, then finish, in the order the core uses; the checks read the file only
  // after FinishRunHistory has returned.
  RecordRunStart(7);
  for (int32_t round = 1; round <= 3; ++round) RecordRound(round);
  RecordRunEnd(3, 60001.0, ComputeScore(3, 60001.0));
  FinishRunHistory();
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's with a unique suffix in place, so pattern then holds the new
    // folder's path.
    char pattern[] = "/tmp/zorvandi-window-history-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The path the recorder is expected to use under XDG_DATA_HOME; every check looks only here.
    file_ = folder_ / "zorvandi" / "results.jsonl";
    // Points the data folder at the temporary one so that no test touches a real history.
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  void TearDown() override {
    // Gives the owner full rights back first, so remove_all can still enter and delete a folder
    // whose permissions were taken away.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  fs::path folder_;
  fs::path file_;
};

TEST_F(RecorderTest, AppendsOneWindowLineAfterTheLinesSavedBefore) {
  fs::create_directories(file_.parent_path());
  // A line saved earlier; the recorder must append after it and leave it byte for byte.
  const std::string saved_before = "{\"saved_at\":\"2026-01-01T00:00:00Z\",\"score\":1.5}\n";
  std::ofstream(file_, std::ios::binary) << saved_before;
  RecordThreeRounds();
  const std::string text = Contents(file_);
  ASSERT_EQ(text.substr(0, saved_before.size()), saved_before);
  const std::string line = text.substr(saved_before.size());
  // Exactly one newline after the old text: one record per run, ending in a line break.
  ASSERT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  const nlohmann::json json = nlohmann::json::parse(line);
  EXPECT_EQ(json["source"], "window");
  EXPECT_EQ(json["rounds"], 3);
  // (3 + 0.01 - 1) / 100 for three rounds in 60001 ms, the same form as the window record's
  // 0.1901.
  EXPECT_EQ(json["score_text"], "0.0201");
  EXPECT_EQ(json["runs"][0]["round_ms_per_thread"][0].size(), 3u);
}

TEST_F(RecorderTest, AHistoryThatCannotBeWrittenCostsTheRunNothing) {
  const struct {
    const char* what;
    std::function<void(const fs::path& folder, const fs::path& file)> prepare;
  } cases[] = {
      {"a read-only file system",
       [](const fs::path&, const fs::path&) { setenv("XDG_DATA_HOME", "/proc", 1); }},
      {"no home folder",
       [](const fs::path&, const fs::path&) {
         unsetenv("XDG_DATA_HOME");
         // With XDG_DATA_HOME unset and HOME relative, no absolute data folder can be formed.
         setenv("HOME", "relative/home", 1);
       }},
      {"a pipe in the file's place",
       [](const fs::path&, const fs::path& file) {
         fs::create_directories(file.parent_path());
         // A FIFO with no reader; a plain open for writing would wait for one, and the run must
         // not wait.
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       }},
      {"a folder in the file's place",
       [](const fs::path&, const fs::path& file) { fs::create_directories(file); }},
      // A write at the limit raises SIGXFSZ, which would end the program.
      {"a file size limit",
       [](const fs::path&, const fs::path& file) {
         fs::create_directories(file.parent_path());
         const std::string line = "{\"score\":1.5}\n";
         std::ofstream(file, std::ios::binary) << line;
         // The soft limit equals the file's current size, so any appended byte passes it; the hard
         // limit stays infinite so the limit can be lifted again without privileges.
         const rlimit limit{line.size(), RLIM_INFINITY};
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
       }},
  };
  const char* home = getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Each case starts from an empty data folder and the temporary XDG_DATA_HOME, since earlier
    // cases changed the variables or left a pipe, folder or file behind.
    fs::remove_all(folder_ / "zorvandi");
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    row.prepare(folder_, file_);
    // "none" marks that there is no regular file, so the check also fails if the recorder creates
    // one where there was none.
    const auto before = fs::is_regular_file(file_) ? Contents(file_) : std::string("none");
    // Returns (a pipe does not hold it up), lives on, and leaves what was
    // there as it was.
    RecordThreeRounds();
    const rlimit no_limit{RLIM_INFINITY, RLIM_INFINITY};
    // Lifts the size limit before the file is read and before the next case; the hard limit was
    // never lowered, so this can always raise it.
    setrlimit(RLIMIT_FSIZE, &no_limit);
    EXPECT_EQ(fs::is_regular_file(file_) ? Contents(file_) : std::string("none"), before);
  }
  // One case replaced HOME, so it is put back for the tests that follow.
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
