// kill -9 in the middle of a burst of uploads: every result answered 201
// is in the database afterwards, the file is whole, and each group's kept
// figures count exactly the results stored (none half-stored).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "api_fixture.h"

namespace {

std::string QueryText(sqlite3* db, const char* sql) {
  std::string text;
  sqlite3_exec(
      db, sql,
      [](void* out, int count, char** values, char**) {
        for (int i = 0; i < count; ++i) {
          *static_cast<std::string*>(out) += values[i] != nullptr ? values[i] : "NULL";
          *static_cast<std::string*>(out) += i + 1 < count ? "|" : "\n";
        }
        return 0;
      },
      &text, nullptr);
  return text;
}

TEST(KillTest, KillNineDuringUploadsLosesNoAnsweredResultAndKeepsNoneHalfStored) {
  TestFolder folder;
  const std::string database = (folder.path() / "results.db").string();
  RunningServer server(database, folder.path(),
                       {"--uploads-per-second", "100000", "--upload-burst", "100000"});
  ASSERT_NE(server.port(), 0) << server.Log();
  std::mutex mutex;
  std::set<int64_t> answered;
  std::atomic<bool> stopped{false};
  std::vector<std::thread> uploaders;
  for (int t = 0; t < 4; ++t) {
    uploaders.emplace_back([&, t] {
      // Bounded: at most 2,000 uploads per thread, ended by the kill.
      for (int i = 0; i < 2000 && !stopped; ++i) {
        const HttpAnswer answer =
            PostJson(server.port(), ScoredResult(100.0 + (i % 37), t * 20000 + i));
        if (answer.status == 201) {
          std::lock_guard lock(mutex);
          answered.insert(answer.Json()["id"].get<int64_t>());
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
  stopped = true;
  for (std::thread& uploader : uploaders) uploader.join();
  ASSERT_GT(answered.size(), 10u) << "the burst was under way when the server was killed";

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(QueryText(db, "PRAGMA integrity_check"), "ok\n");
  std::set<int64_t> stored;
  sqlite3_exec(
      db, "SELECT id FROM results",
      [](void* out, int, char** values, char**) {
        static_cast<std::set<int64_t>*>(out)->insert(std::stoll(values[0]));
        return 0;
      },
      &stored, nullptr);
  for (const int64_t id : answered) EXPECT_TRUE(stored.contains(id)) << id;
  // Each group's kept count is the count of its rows: the row and the
  // figures were committed together or not at all.
  EXPECT_EQ(QueryText(db,
                      "SELECT g.group_key FROM groups g WHERE g.result_count <> "
                      "(SELECT count(*) FROM results r WHERE r.group_key = g.group_key "
                      "AND r.hidden = 0)"),
            "");
  EXPECT_EQ(QueryText(db,
                      "SELECT count(*) FROM results WHERE group_key NOT IN "
                      "(SELECT group_key FROM groups)"),
            "0\n");
  sqlite3_close(db);

  RunningServer again(database, folder.path());
  ASSERT_NE(again.port(), 0) << again.Log();
  const int64_t any = *answered.begin();
  EXPECT_EQ(Get(again.port(), "/api/v1/results/" + std::to_string(any)).status, 200);
}

}  // namespace
