// The saved results: where they live, appending whole lines, reading them
// back past torn or damaged lines, and @last/@best/@N.
#include "results/history.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "history_fixture.h"
#include "results/result_json.h"

namespace {

// Each case passes XDG_DATA_HOME and HOME as plain strings, nullptr standing for an unset
// variable. An empty or relative XDG_DATA_HOME falls back to HOME/.local/share. With neither
// usable, the location is empty and the error names XDG_DATA_HOME.
TEST(HistoryFile, FollowsTheXdgBaseDirectoryRules) {
  const struct {
    const char* what;
    const char* xdg_data_home;
    const char* home;
    const char* file;  // nullptr: no location
  } cases[] = {
      {"XDG_DATA_HOME set", "/data", "/home/u", "/data/zorvandi/results.jsonl"},
      {"XDG_DATA_HOME unset", nullptr, "/home/u", "/home/u/.local/share/zorvandi/results.jsonl"},
      {"XDG_DATA_HOME empty", "", "/home/u", "/home/u/.local/share/zorvandi/results.jsonl"},
      {"XDG_DATA_HOME relative is ignored", "data", "/home/u",
       "/home/u/.local/share/zorvandi/results.jsonl"},
      {"neither", nullptr, nullptr, nullptr},
      {"HOME empty", nullptr, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The values are passed in as arguments, so no case has to set or restore the process
    // environment.
    const HistoryLocation location = HistoryFile(c.xdg_data_home, c.home);
    if (c.file) {
      EXPECT_EQ(location.file, fs::path(c.file));
      EXPECT_EQ(location.error, "");
    } else {
      EXPECT_TRUE(location.file.empty());
      EXPECT_TRUE(Has(location.error, "XDG_DATA_HOME")) << location.error;
    }
  }
}

TEST(HistoryLine, OneLineWithTheDateFirst) {
  // 10^9 seconds after the epoch: 2001-09-09 01:46:40 UTC.
  const std::string line = HistoryLine(Result(11.36), 1000000000);
  ASSERT_FALSE(line.empty());
  // The only newline is the last character, so the saved record is exactly one line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  // rfind from position 0 matches only at the start, so saved_at must come first, followed by the
  // result's own first field, program.
  EXPECT_EQ(line.rfind("{\"saved_at\":\"2001-09-09T01:46:40Z\",\"program\":", 0), 0u) << line;
  const nlohmann::json json = nlohmann::json::parse(line);
  EXPECT_DOUBLE_EQ(json["score"].get<double>(), 11.36);
  EXPECT_TRUE(json["seed"].is_null());

  // A top-level array and an unfinished object are not results, and HistoryLine answers both with
  // an empty string.
  EXPECT_EQ(HistoryLine("[1, 2]", 0), "");
  EXPECT_EQ(HistoryLine("{\"score\": ", 0), "");
}

TEST_F(HistoryTest, SavesAndReadsBackInOrder) {
  Save(Result(11.36), 1000000000);
  Save(Result(22.9, 2, 10), 1000000060);
  // Created folders are the owner's alone.
  EXPECT_EQ(fs::status(file_.parent_path()).permissions(), fs::perms::owner_all);
  // The grandparent is data/, which SetUp does not create either, so this save made both folders
  // with mode 0700.
  EXPECT_EQ(fs::status(file_.parent_path().parent_path()).permissions(), fs::perms::owner_all);
  const std::string saved = Contents(file_);
  // Two saves give two newlines: the pretty-printed JSON of several lines from Result was folded
  // into one line each.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2);

  const History history = ReadHistory(file_);
  EXPECT_EQ(history.error, "");
  EXPECT_TRUE(history.warnings.empty());
  ASSERT_EQ(history.entries.size(), 2u);
  // Numbers count from 1 in file order, the same numbers @N picks.
  EXPECT_EQ(history.entries[0].number, 1);
  EXPECT_EQ(history.entries[0].saved_at, "2001-09-09T01:46:40Z");
  // options is built from threads and seconds, with "thread" in the singular for 1.
  EXPECT_EQ(history.entries[0].options, "1 thread, 60 s");
  EXPECT_EQ(history.entries[1].number, 2);
  EXPECT_EQ(history.entries[1].options, "2 threads, 10 s");
  EXPECT_DOUBLE_EQ(*history.entries[1].score, 22.9);
}

TEST_F(HistoryTest, MissingFileIsAnEmptyHistory) {
  const History history = ReadHistory(file_);
  // An absent file gives neither an error nor entries.
  EXPECT_EQ(history.error, "");
  EXPECT_TRUE(history.entries.empty());
}

TEST_F(HistoryTest, TornLastLineIsSkippedWithAWarning) {
  Save(Result(11.36));
  Save(Result(11.5));
  // A save cut short: part of a line, no newline.
  const std::string whole = Contents(file_);
  // Thirty bytes of a further line, with no newline, stand for a save that stopped part way.
  WriteFile(file_, whole + HistoryLine(Result(9.0), 0).substr(0, 30));

  History history = ReadHistory(file_);
  EXPECT_EQ(history.entries.size(), 2u);
  ASSERT_EQ(history.warnings.size(), 1u);
  EXPECT_TRUE(Has(history.warnings[0], "line 3 is incomplete")) << history.warnings[0];

  // The next save ends the torn line first, so the new line is whole.
  Save(Result(12.0));
  history = ReadHistory(file_);
  ASSERT_EQ(history.entries.size(), 3u) << Contents(file_);
  EXPECT_DOUBLE_EQ(*history.entries[2].score, 12.0);
  ASSERT_EQ(history.warnings.size(), 1u);
  // Once the next save has ended it, the fragment is no longer an unfinished last line, so its
  // warning becomes "not a saved result".
  EXPECT_TRUE(Has(history.warnings[0], "line 3 is not a saved result")) << history.warnings[0];
  EXPECT_EQ(Contents(file_).rfind(whole, 0), 0u);  // the earlier lines are untouched
}

TEST_F(HistoryTest, DamagedLinesAreSkipped) {
  fs::create_directories(file_.parent_path());
  WriteFile(file_, HistoryLine(Result(11.0), 0) + "not json\n\n[1,2]\n" +
                       HistoryLine(Result(12.0), 0) + "{\"score\": 1");
  const History history = ReadHistory(file_);
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_EQ(history.entries[1].number, 2);
  EXPECT_DOUBLE_EQ(*history.entries[1].score, 12.0);
  ASSERT_EQ(history.warnings.size(), 3u);
  EXPECT_TRUE(Has(history.warnings[0], ": line 2 is not a saved result"));
  EXPECT_TRUE(Has(history.warnings[1], ": line 4 is not a saved result"));
  EXPECT_TRUE(Has(history.warnings[2], ": line 6 is incomplete"));
}

// The tests run as root, whom file modes do not stop: these folders cannot be
// written for other reasons.
TEST_F(HistoryTest, UnwritableFolderIsReportedAndNothingIsWritten) {
  const fs::path regular = folder_ / "regular";
  WriteFile(regular, "x");
  // A folder at the file's path lets the parent folders exist while the open itself fails.
  const fs::path as_folder = folder_ / "zorvandi" / "results.jsonl";
  fs::create_directories(as_folder);
  const struct {
    const char* what;
    fs::path file;
    const char* reason;
  } cases[] = {
      {"a regular file where a folder should be", regular / "zorvandi" / "results.jsonl",
       "cannot create the folder"},
      {"a folder where the file should be", as_folder, "cannot open"},
      {"a read-only file system", "/proc/zorvandi/results.jsonl", "cannot create the folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = AppendHistoryLine(c.file, HistoryLine(Result(11.0), 0));
    EXPECT_TRUE(Has(error, c.reason)) << error;
    // The error must name the folder holding the file and fit on one line.
    EXPECT_TRUE(Has(error, c.file.parent_path().string())) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The regular file that stood in for a folder keeps its single byte.
  EXPECT_EQ(Contents(regular), "x");
}

TEST_F(HistoryTest, UnreadableHistoryIsAnError) {
  // Reading a folder as a file fails and is reported as an error, unlike a missing file, which is
  // an empty history.
  fs::create_directories(file_);  // a folder in the file's place
  const History history = ReadHistory(file_);
  EXPECT_TRUE(Has(history.error, "cannot read " + file_.string())) << history.error;
  EXPECT_TRUE(history.entries.empty());
}

// A full disk, imitated with a file size limit just above the saved lines:
// the write is cut short, and the partial line is taken back off.
TEST_F(HistoryTest, WriteCutShortLeavesEarlierLinesWhole) {
  Save(Result(11.36));
  const std::string before = Contents(file_);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit comes back short or fails with EFBIG instead of
    // ending the child.
    signal(SIGXFSZ, SIG_IGN);
    // The limit leaves room for 20 bytes of the new line, so exactly 20 are written before the
    // write stops, and the error must say "only 20 of".
    const rlimit limit{before.size() + 20, before.size() + 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    const std::string error = AppendHistoryLine(file_, HistoryLine(Result(12.0), 0));
    _exit(Has(error, "only 20 of ") && Has(error, "disk full") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Contents(file_), before);
  const History history = ReadHistory(file_);
  EXPECT_EQ(history.entries.size(), 1u);
  // No warning either: no torn line is left behind for the reader to skip.
  EXPECT_TRUE(history.warnings.empty());
}

// Four saves score 11.0, 12.5, nothing and 12.5, so @best must choose between entries 2 and 4.
TEST_F(HistoryTest, PicksLastBestAndNth) {
  Save(Result(11.0));
  Save(Result(12.5));
  // A run that claims no score.
  nlohmann::json no_score = nlohmann::json::parse(Result(1.0));
  no_score["score"] = nullptr;
  Save(no_score.dump());
  Save(Result(12.5));
  const History history = ReadHistory(file_);
  ASSERT_EQ(history.entries.size(), 4u);

  const struct {
    const char* reference;
    int32_t number;  // 0: an error
    const char* error;
  } cases[] = {
      {"@last", 4, ""},
      {"@best", 2, ""},  // the earliest of equal scores
      {"@1", 1, ""},
      {"@4", 4, ""},
      {"@3", 3, ""},
      {"@5", 0, "@5: the history holds 4 saved runs (@1 to @4)"},
      {"@0", 0, "@0: the history holds 4 saved runs (@1 to @4)"},
      {"@99999999999", 0, "@99999999999: not @last, @best or @N"},
      {"@-1", 0, "@-1: not @last, @best or @N"},
      {"@first", 0, "@first: not @last, @best or @N"},
      {"@", 0, "@: not @last, @best or @N"},
  };
  // @99999999999 is too large for a 32-bit number and counts as malformed, not as out of range
  // like @5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    // Malformed references such as "@first" and "@" still count as references, so they reach
    // PickFromHistory and fail with its error.
    EXPECT_TRUE(IsHistoryReference(c.reference));
    const HistoryPick pick = PickFromHistory(history, c.reference);
    if (c.number > 0) {
      ASSERT_NE(pick.entry, nullptr);
      EXPECT_EQ(pick.entry->number, c.number);
      EXPECT_EQ(pick.error, "");
    } else {
      EXPECT_EQ(pick.entry, nullptr);
      EXPECT_TRUE(Has(pick.error, c.error)) << pick.error;
    }
  }
  EXPECT_FALSE(IsHistoryReference("result.json"));
  EXPECT_FALSE(IsHistoryReference(""));
}

TEST_F(HistoryTest, EmptyHistoryHasNothingToPick) {
  const History history = ReadHistory(file_);
  for (const char* reference : {"@last", "@best", "@1"}) {
    SCOPED_TRACE(reference);
    const HistoryPick pick = PickFromHistory(history, reference);
    EXPECT_EQ(pick.entry, nullptr);
    // With no entries, each reference fails the same way, naming the file that was read.
    EXPECT_TRUE(Has(pick.error, std::string(reference) + ": no saved runs in " + file_.string()))
        << pick.error;
  }
}

TEST_F(HistoryTest, BestNeedsAScore) {
  nlohmann::json no_score = nlohmann::json::parse(Result(1.0));
  // erase removes the key itself, unlike the null score in the earlier test, and with no scored
  // entry @best has nothing to pick.
  no_score.erase("score");
  Save(no_score.dump());
  const HistoryPick pick = PickFromHistory(ReadHistory(file_), "@best");
  EXPECT_EQ(pick.entry, nullptr);
  EXPECT_EQ(pick.error, "@best: no saved run has a score");
}

}  // namespace
