// The PostgreSQL storage on a real PostgreSQL 15 cluster that each test
// makes and removes: results stored and read back as given (hostile text
// included, as bound parameters keep it), duplicates, tokens, hiding,
// migrations applied once by servers starting together, concurrent writers
// to one group from two storages (two servers), and a database stopped and
// started again under a storage.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "postgres_cluster.h"
#include "server/group_figures.h"
#include "server/groups.h"
#include "server/storage.h"

namespace {

// Builds a result whose score and hashes follow from `number`: number 7 gives score 10.07, content
// hash "content-7" and token hash "token-7", so distinct numbers never collide as duplicates, and
// the tests count every number made with the default model in one group.
NewResult MadeResult(int number,
                     std::string cpu_model = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz") {
  NewResult added;
  StoredResult& r = added.result;
  r.cpu_model = std::move(cpu_model);
  r.architecture = "x86_64";
  r.online_cpus = 12;
  r.hypervisor = false;
  r.threads = 1;
  r.workload = "zorvandi-round/1";
  r.version = "0.1.0";
  r.compiler = "GCC 12.2.0";
  r.score = 10.0 + 0.01 * number;
  r.run_scores = {r.score - 0.1, r.score, r.score + 0.05};
  r.rounds = 540;
  r.verdict = "clean";
  r.effective_speed = 2.5;
  r.ran_on = "2026-12-13";
  // The key is computed last, from the finished fields, so a caller that changes a field of the
  // key afterwards must compute it again.
  r.group_key = GroupKeyOf(r);
  added.content_hash = "content-" + std::to_string(number);
  added.token_hash = "token-" + std::to_string(number);
  return added;
}

// Runs one statement of the test's own with libpq, for what the storage
// does not show (the migrations' table); the first column of every row.
std::vector<std::string> Column(const std::string& address, const char* sql) {
  std::vector<std::string> values;
  PGconn* connection = PQconnectdb(address.c_str());
  PGresult* result = PQexec(connection, sql);
  // Only an answer with rows counts; a statement that returns none lands in the failure branch.
  if (PQresultStatus(result) == PGRES_TUPLES_OK) {
    for (int row = 0; row < PQntuples(result); ++row) values.push_back(PQgetvalue(result, row, 0));
  } else {
    ADD_FAILURE() << PQerrorMessage(connection);
  }
  // Both are released on either branch, so a failed query leaves no open connection behind.
  PQclear(result);
  PQfinish(connection);
  return values;
}

// Each test constructs its own cluster_ as a member, so no test sees another's rows; SetUp opens
// and migrates storage_ before the test body runs.
class PostgresqlStorageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (cluster_.Skipped()) GTEST_SKIP() << cluster_.Message();
    ASSERT_TRUE(cluster_.Running()) << cluster_.Message();
    storage_ = Opened();
    ASSERT_TRUE(storage_);
    // Migrate's error is false on success; the message comes from a second call, made only when
    // the first failed.
    ASSERT_FALSE(storage_->Migrate()) << storage_->Migrate().message;
  }

  // Each call opens a separate storage on the same database, as a second server would; on failure
  // it records a non-fatal failure and returns null, which callers check.
  std::unique_ptr<Storage> Opened() {
    OpenedStorage opened = OpenStorage(cluster_.Address());
    EXPECT_TRUE(opened.storage) << opened.error;
    return std::move(opened.storage);
  }

  // Expects a fresh insert, not a duplicate, and returns the id it was given.
  int64_t Stored(const NewResult& added) {
    const auto inserted = storage_->Insert(added);
    EXPECT_FALSE(inserted.error) << inserted.error.message;
    EXPECT_FALSE(inserted.value.duplicate);
    return inserted.value.id;
  }

  // Takes the count from the summary and also requires the count encoded in figures_text to match
  // it; a group with no figures gives 0.
  int64_t GroupCount(const std::string& key) {
    const auto figures = storage_->Figures(key);
    EXPECT_FALSE(figures.error) << figures.error.message;
    if (!figures.value) return 0;
    const std::optional<GroupFigures> decoded = DecodeGroupFigures(figures.value->figures_text);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(decoded ? decoded->count : -1, figures.value->summary.count);
    return figures.value->summary.count;
  }

  PostgresCluster cluster_;
  std::unique_ptr<Storage> storage_;
};

TEST_F(PostgresqlStorageTest, KeepsAResultAsGivenHostileTextIncluded) {
  // The model mixes a quote, an SQL comment, a backslash, non-ASCII text and a parameter marker;
  // the whole result is compared at 573, so any change in storage shows.
  NewResult added = MadeResult(1, "Intel'); DROP TABLE results; -- \"quoted\" \\ 硬件 $1");
  added.result.reasons = {"the round thread ran 70 % of the time: it's 'busy'", "$2; --"};
  // Emptied optionals check that an absent value comes back absent rather than as false or zero.
  added.result.hypervisor.reset();
  added.result.effective_speed.reset();
  // 0.1 + 0.2 is 0.30000000000000004, which only a round trip keeping 17 significant digits
  // returns exactly.
  added.result.score = 0.1 + 0.2;  // a double that needs all of its digits
  const int64_t id = Stored(added);

  const auto got = storage_->Get(id);
  ASSERT_FALSE(got.error) << got.error.message;
  ASSERT_TRUE(got.value);
  StoredResult expected = added.result;
  expected.id = id;
  EXPECT_EQ(*got.value, expected);
  EXPECT_EQ(GroupCount(added.result.group_key), 1);
}

TEST_F(PostgresqlStorageTest, TheSameUploadGivesTheFirstId) {
  const NewResult added = MadeResult(1);
  const int64_t id = Stored(added);
  // Only the token differs, which does not make the upload new: it gets the first id and the group
  // still counts one.
  NewResult again = added;
  again.token_hash = "another token";
  const auto second = storage_->Insert(again);
  ASSERT_FALSE(second.error) << second.error.message;
  EXPECT_TRUE(second.value.duplicate);
  EXPECT_EQ(second.value.id, id);
  EXPECT_EQ(GroupCount(added.result.group_key), 1);
}

TEST_F(PostgresqlStorageTest, DeleteNeedsTheTokenAndTakesTheResultOutOfEverything) {
  const NewResult first = MadeResult(1);
  const int64_t id = Stored(first);
  Stored(MadeResult(2));
  const std::string& key = first.result.group_key;
  // A wrong token is told apart from a missing result while the result still exists.
  EXPECT_EQ(storage_->Delete(id, "token-2").value, DeleteOutcome::kWrongToken);
  EXPECT_EQ(storage_->Delete(id + 100, "token-1").value, DeleteOutcome::kNotFound);
  EXPECT_EQ(GroupCount(key), 2);

  EXPECT_EQ(storage_->Delete(id, "token-1").value, DeleteOutcome::kDeleted);
  EXPECT_FALSE(storage_->Get(id).value);
  EXPECT_EQ(GroupCount(key), 1);
  // Once deleted, even the right token finds nothing.
  EXPECT_EQ(storage_->Delete(id, "token-1").value, DeleteOutcome::kNotFound);
  // Sent again after its delete, it is a new result.
  const auto again = storage_->Insert(first);
  // The deleted result's content no longer blocks the same upload, which gets a new id.
  EXPECT_FALSE(again.value.duplicate);
  EXPECT_NE(again.value.id, id);
}

TEST_F(PostgresqlStorageTest, AGroupWithoutResultsLeavesTheListingAndKeepsItsRevisionGrowing) {
  const NewResult added = MadeResult(1);
  const std::string& key = added.result.group_key;
  const int64_t id = Stored(added);
  // Taken while the group still has its one result, to compare after it empties and refills.
  const auto before = storage_->Revision(key);
  ASSERT_TRUE(before.value);
  ASSERT_EQ(storage_->ListGroups("", 100).value.size(), 1u);

  EXPECT_EQ(storage_->Delete(id, "token-1").value, DeleteOutcome::kDeleted);
  // With its last result gone, the group leaves the listing and has neither figures nor a
  // revision.
  EXPECT_TRUE(storage_->ListGroups("", 100).value.empty());
  EXPECT_FALSE(storage_->Figures(key).value);
  EXPECT_FALSE(storage_->Revision(key).value);

  // Number 2 has the same model, so it lands in the emptied group.
  Stored(MadeResult(2));
  const auto after = storage_->Revision(key);
  ASSERT_TRUE(after.value);
  // A reader that kept the figures of `before` sees that they changed.
  EXPECT_GT(*after.value, *before.value);
}

TEST_F(PostgresqlStorageTest, AHiddenResultLeavesEveryAnswer) {
  const NewResult added = MadeResult(1);
  const int64_t id = Stored(added);
  Stored(MadeResult(2));
  const auto hidden = storage_->Hide(id);
  ASSERT_FALSE(hidden.error) << hidden.error.message;
  // The first hide reports true; hiding it again or hiding an unknown id reports false.
  EXPECT_TRUE(hidden.value);
  EXPECT_FALSE(storage_->Get(id).value);
  EXPECT_EQ(GroupCount(added.result.group_key), 1);
  EXPECT_FALSE(storage_->Hide(id).value);
  EXPECT_FALSE(storage_->Hide(id + 100).value);
}

TEST_F(PostgresqlStorageTest, ListsGroupsByAnyPartOfTheirNameInAnyCase) {
  Stored(MadeResult(1));
  Stored(MadeResult(2, "AMD Ryzen 7 5800X 8-Core Processor"));
  NewResult arm = MadeResult(3, "Neoverse-N1");
  arm.result.architecture = "aarch64";
  // The architecture is part of the key, so the key is computed again after changing it.
  arm.result.group_key = GroupKeyOf(arm.result);
  Stored(arm);
  EXPECT_EQ(storage_->ListGroups("", 100).value.size(), 3u);
  EXPECT_EQ(storage_->ListGroups("RYZEN", 100).value.size(), 1u);
  // Matches the one group whose name holds aarch64, ignoring case.
  EXPECT_EQ(storage_->ListGroups("AArch64", 100).value.size(), 1u);
  EXPECT_EQ(storage_->ListGroups("", 2).value.size(), 2u);
  // "%" and "_" are text, not wildcards.
  EXPECT_TRUE(storage_->ListGroups("%", 100).value.empty());
  // Were "_" a wildcard, this would match "i7-8700"; it matches nothing.
  EXPECT_TRUE(storage_->ListGroups("i7_8700", 100).value.empty());
  EXPECT_EQ(storage_->ListGroups("i7-8700", 100).value.size(), 1u);
}

TEST_F(PostgresqlStorageTest, MigrationsRunOnceWhenServersStartTogether) {
  constexpr int kServers = 4;
  std::vector<std::unique_ptr<Storage>> servers;
  // All four are opened first, so the migrations below run concurrently.
  for (int server = 0; server < kServers; ++server) servers.push_back(Opened());
  std::atomic<int> failed = 0;
  std::vector<std::thread> starting;
  for (auto& server : servers) {
    starting.emplace_back([&server, &failed] {
      // A storage that failed to open is skipped; Opened already recorded that failure.
      if (server && server->Migrate()) ++failed;
    });
  }
  for (std::thread& thread : starting) thread.join();
  EXPECT_EQ(failed, 0);
  const std::vector<std::string> counts =
      Column(cluster_.Address(), "SELECT count(*) FROM schema_migrations GROUP BY number");
  EXPECT_FALSE(counts.empty());
  // Every migration number must appear exactly once in schema_migrations.
  for (const std::string& count : counts) EXPECT_EQ(count, "1");
}

TEST_F(PostgresqlStorageTest, TwoServersWritingOneGroupKeepItsCountRight) {
  constexpr int kThreadsPerServer = 4;
  constexpr int kPerThread = 25;
  std::vector<std::unique_ptr<Storage>> servers;
  servers.push_back(Opened());
  servers.push_back(Opened());
  std::atomic<int> failed = 0;
  std::vector<std::thread> writers;
  for (int server = 0; server < 2; ++server) {
    for (int thread = 0; thread < kThreadsPerServer; ++thread) {
      writers.emplace_back([&, server, thread] {
        for (int n = 0; n < kPerThread; ++n) {
          // Numbers run 0 to 199 without overlap: server 1, thread 3, n 24 gives (4 + 3) * 25 + 24
          // = 199.
          const int number = (server * kThreadsPerServer + thread) * kPerThread + n;
          const auto inserted = servers[server]->Insert(MadeResult(number));
          if (inserted.error || inserted.value.duplicate) ++failed;
          // Every fifth is taken back at once, as its owner may.
          if (n % 5 == 0 &&
              servers[server]->Delete(inserted.value.id, "token-" + std::to_string(number)).value !=
                  DeleteOutcome::kDeleted)
            ++failed;
        }
      });
    }
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failed, 0);
  const int total = 2 * kThreadsPerServer * kPerThread;
  // 200 inserts, of which the 40 with n % 5 == 0 (five per thread) were deleted, leave 160; total
  // / 5 equals that 40 only because kPerThread is a multiple of 5.
  EXPECT_EQ(GroupCount(MadeResult(0).result.group_key), total - total / 5);
}

TEST_F(PostgresqlStorageTest, AStoppedDatabaseIsUnavailableUntilItReturns) {
  const int64_t id = Stored(MadeResult(1));
  ASSERT_TRUE(cluster_.Stop()) << cluster_.Message();
  const auto insert = storage_->Insert(MadeResult(2));
  // Each kind of call reports kUnavailable with a message while the database is down, rather than
  // a not-found answer.
  EXPECT_EQ(insert.error.failure, StorageFailure::kUnavailable) << insert.error.message;
  EXPECT_FALSE(insert.error.message.empty());
  EXPECT_EQ(storage_->Get(id).error.failure, StorageFailure::kUnavailable);
  EXPECT_EQ(storage_->ListGroups("", 10).error.failure, StorageFailure::kUnavailable);

  // The same storage object is used again, without reopening, once the cluster is back.
  ASSERT_TRUE(cluster_.Start()) << cluster_.Message();
  const auto got = storage_->Get(id);
  EXPECT_FALSE(got.error) << got.error.message;
  EXPECT_TRUE(got.value);
  const auto later = storage_->Insert(MadeResult(2));
  EXPECT_FALSE(later.error) << later.error.message;
  // The insert that failed while the database was away left nothing.
  EXPECT_EQ(GroupCount(MadeResult(1).result.group_key), 2);
}

TEST(PostgresqlStorageOpen, AnAddressThatCannotBeReachedIsRefusedWithAReason) {
  // Needs no cluster: the socket folder does not exist, so opening fails with an error that names
  // PostgreSQL.
  const OpenedStorage opened =
      OpenStorage("postgresql:///zorvandi?host=/nonexistent-zorvandi-socket-folder");
  EXPECT_FALSE(opened.storage);
  EXPECT_NE(opened.error.find("PostgreSQL"), std::string::npos) << opened.error;
}

}  // namespace
