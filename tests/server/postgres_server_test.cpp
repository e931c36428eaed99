// The real zorvandi-server on a real PostgreSQL 15 cluster that the test
// makes: the API's table of cases (api_test.cpp) on PostgreSQL, and the
// faults that only a shared database has: PostgreSQL stopped under a running
// server (503 with a sentence, then the server recovers by itself), two
// servers on one database under concurrent uploads (the counts add up), and
// kill -9 during a burst of uploads (no result answered 201 lost, none
// half-stored).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "postgres_database.h"

INSTANTIATE_TEST_SUITE_P(Postgresql, ApiTest, testing::Values(PostgresDatabase()),
                         PrintDatabaseName);

namespace {

constexpr const char* kGroupPath =
    "/api/v1/groups/intel-core-i7-8700:x86_64:1t:whole:zorvandi-round_1:0.1.0:metal";
const std::vector<std::string> kUnlimited{"--uploads-per-second", "100000", "--upload-burst",
                                          "100000"};

class PostgresServerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (cluster_.Skipped()) GTEST_SKIP() << cluster_.Message();
    ASSERT_TRUE(cluster_.Running()) << cluster_.Message();
  }

  int64_t StoredCount() {
    const std::vector<std::string> rows =
        PostgresRows(cluster_.Address(), "SELECT count(*) FROM results WHERE hidden = 0");
    return rows.size() == 1 ? std::stoll(rows[0]) : -1;
  }

  TestFolder folder_;
  PostgresCluster cluster_;
};

// Answers of `status` to `request` within 20 s (bounded: one request every
// 100 ms), or the last answer.
template <typename Request>
HttpAnswer AwaitStatus(long status, Request request) {
  HttpAnswer answer;
  for (int attempt = 0; attempt < 200; ++attempt) {
    answer = request();
    if (answer.status == status) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return answer;
}

TEST_F(PostgresServerTest, StoppedDatabaseGives503WithASentenceAndTheServerRecoversByItself) {
  RunningServer server(cluster_.Address(), folder_.path());
  ASSERT_NE(server.port(), 0) << server.Log();
  const HttpAnswer first = PostJson(server.port(), ScoredResult(100.0, 1));
  ASSERT_EQ(first.status, 201) << first.body;
  const std::string result = "/api/v1/results/" + std::to_string(first.Json()["id"].get<int64_t>());

  ASSERT_TRUE(cluster_.Stop()) << cluster_.Message();
  for (const HttpAnswer& answer :
       {PostJson(server.port(), ScoredResult(101.0, 2)), Get(server.port(), result),
        Get(server.port(), "/api/v1/groups")}) {
    EXPECT_EQ(answer.status, 503) << answer.body;
    EXPECT_FALSE(answer.Sentence().empty()) << answer.body;
  }

  ASSERT_TRUE(cluster_.Start()) << cluster_.Message();
  EXPECT_EQ(AwaitStatus(200, [&] { return Get(server.port(), result); }).status, 200);
  const HttpAnswer later = PostJson(server.port(), ScoredResult(101.0, 2));
  EXPECT_EQ(later.status, 201) << later.body;
  // The upload refused while the database was away left nothing behind.
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_EQ(Get(server.port(), kGroupPath).Json()["count"], 2);
}

TEST_F(PostgresServerTest, TwoServersUnderConcurrentUploadsGiveCountsThatAddUp) {
  RunningServer one(cluster_.Address(), folder_.path(), kUnlimited);
  ASSERT_NE(one.port(), 0) << one.Log();
  RunningServer two(cluster_.Address(), folder_.path(), kUnlimited);
  ASSERT_NE(two.port(), 0) << two.Log();
  constexpr int kUploaders = 4;
  constexpr int kEach = 40;
  std::atomic<int> created = 0;
  std::atomic<int> repeated = 0;
  std::atomic<int> other = 0;
  std::vector<std::thread> uploaders;
  for (int t = 0; t < kUploaders; ++t) {
    uploaders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Each result goes to one server, and every fourth also to the
        // other: the same result sent twice is stored once.
        const std::string body = ScoredResult(90.0 + (i % 21), t * 1000 + i);
        const uint16_t port = (t + i) % 2 == 0 ? one.port() : two.port();
        for (const uint16_t to :
             i % 4 == 0 ? std::vector{port, port == one.port() ? two.port() : one.port()}
                        : std::vector{port}) {
          const long status = PostJson(to, body).status;
          (status == 201 ? created : status == 409 ? repeated : other)++;
        }
      }
    });
  }
  for (std::thread& uploader : uploaders) uploader.join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(created, kUploaders * kEach);
  EXPECT_EQ(repeated, kUploaders * kEach / 4);
  EXPECT_EQ(StoredCount(), kUploaders * kEach);
  for (const RunningServer* server : {&one, &two})
    EXPECT_EQ(Get(server->port(), kGroupPath).Json()["count"], kUploaders * kEach);
}

TEST_F(PostgresServerTest, KillNineDuringABurstLosesNoAnsweredResultAndKeepsNoneHalfStored) {
  auto server = std::make_unique<RunningServer>(cluster_.Address(), folder_.path(), kUnlimited);
  ASSERT_NE(server->port(), 0) << server->Log();
  std::mutex mutex;
  std::set<std::string> answered;
  std::atomic<bool> stopped = false;
  std::vector<std::thread> uploaders;
  for (int t = 0; t < 4; ++t) {
    uploaders.emplace_back([&, t] {
      // Bounded: at most 2,000 uploads a thread, ended by the kill.
      for (int i = 0; i < 2000 && !stopped; ++i) {
        const HttpAnswer answer =
            PostJson(server->port(), ScoredResult(100.0 + i % 37, t * 20000 + i));
        if (answer.status == 201) {
          std::lock_guard lock(mutex);
          answered.insert(std::to_string(answer.Json()["id"].get<int64_t>()));
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
  stopped = true;
  for (std::thread& uploader : uploaders) uploader.join();
  ASSERT_GT(answered.size(), 10u) << "the burst was under way when the server was killed";

  const std::vector<std::string> ids = PostgresRows(cluster_.Address(), "SELECT id FROM results");
  const std::set<std::string> stored(ids.begin(), ids.end());
  for (const std::string& id : answered) EXPECT_TRUE(stored.contains(id)) << id;
  // Each group's kept count is the count of its rows: a result and its
  // group's figures were committed together or not at all.
  EXPECT_EQ(PostgresRows(cluster_.Address(),
                         "SELECT g.group_key FROM groups g WHERE g.result_count <> (SELECT "
                         "count(*) FROM results r WHERE r.group_key = g.group_key AND "
                         "r.hidden = 0)"),
            std::vector<std::string>{});
  EXPECT_EQ(PostgresRows(cluster_.Address(),
                         "SELECT count(*) FROM results WHERE group_key NOT "
                         "IN (SELECT group_key FROM groups)"),
            std::vector<std::string>{"0"});

  server = std::make_unique<RunningServer>(cluster_.Address(), folder_.path());
  ASSERT_NE(server->port(), 0) << server->Log();
  EXPECT_EQ(Get(server->port(), "/api/v1/results/" + *answered.begin()).status, 200);
}

}  // namespace
