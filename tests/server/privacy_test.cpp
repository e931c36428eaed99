// Privacy by construction: a result that carries a host name, Slurm's node
// and job, a user's name and home folder and a kernel build string is
// uploaded; no row of any table of the database, no byte of its files and
// no answer of the API holds any of them afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "postgres_database.h"

namespace {

// What names a person or a machine, as the upload carries it.
const std::vector<std::string> kPrivate{
    "secret-host.cluster.example",  "slurm-node-c42",       "987654321", "alice-the-user",
    "/home/alice-the-user/results", "6.1.0-28-secretbuild", "10.1.2.3"};

std::string PrivateUpload() {
  MadeUpResult made;
  made.host_name = kPrivate[0];
  made.node = kPrivate[1];
  made.job_id = kPrivate[2];
  made.kernel = kPrivate[5];
  nlohmann::ordered_json json = MadeUpJson(made);
  json["host"]["array_job_id"] = kPrivate[2];
  json["user"] = kPrivate[3];
  json["saved_to"] = kPrivate[4];
  json["address"] = kPrivate[6];
  return json.dump(2);
}

// Every value of every row of every table, as text.
std::string DumpEveryTable(const std::string& file) {
  sqlite3* db = nullptr;
  std::string dump;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "";
  std::vector<std::string> tables;
  sqlite3_exec(
      db, "SELECT name FROM sqlite_master WHERE type = 'table'",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const std::string& table : tables) {
    const std::string query = "SELECT * FROM \"" + table + "\"";
    sqlite3_exec(
        db, query.c_str(),
        [](void* out, int count, char** values, char**) {
          for (int i = 0; i < count; ++i) {
            *static_cast<std::string*>(out) += values[i] != nullptr ? values[i] : "NULL";
            *static_cast<std::string*>(out) += '|';
          }
          return 0;
        },
        &dump, nullptr);
  }
  sqlite3_close(db);
  return tables.size() >= 3 ? dump : "";
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string FolderBytes(const std::filesystem::path& folder) {
  std::string bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += FileBytes(entry.path().string());
  }
  return bytes;
}

class PrivacyTest : public ApiTest {};

TEST_P(PrivacyTest, NoStoredRowAndNoAnswerHoldsWhatNamesAPersonOrMachine) {
  std::vector<std::string> answers;
  const HttpAnswer posted =
      Fetch(port(), {"POST",
                     "/api/v1/results",
                     PrivateUpload(),
                     {"Content-Type: application/json", "X-Forwarded-For: " + kPrivate[6]}});
  ASSERT_EQ(posted.status, 201) << posted.body;
  const std::string id = std::to_string(posted.Json()["id"].get<int64_t>());
  const std::string group = posted.Json()["group"];
  answers.push_back(posted.body);
  answers.push_back(PostJson(port(), PrivateUpload()).body);  // the duplicate's answer
  answers.push_back(Get(port(), "/api/v1/results/" + id).body);
  answers.push_back(Get(port(), "/api/v1/groups").body);
  answers.push_back(Get(port(), "/api/v1/groups/" + group).body);
  answers.push_back(Get(port(), "/api/v1/standing?group=" + group + "&score=100").body);
  ASSERT_EQ(server_->Stop(SIGTERM), 0);

  const bool sqlite = GetParam().name == "Sqlite";
  const std::string rows = sqlite ? DumpEveryTable(database_) : DumpEveryPostgresTable(database_);
  ASSERT_NE(rows.find("i7-8700"), std::string::npos) << "the dump holds the stored result";
  // The database's files: SQLite's file and its log, or every file of the
  // PostgreSQL cluster (its tables, its write-ahead log).
  const std::string bytes = sqlite ? FileBytes(database_) + FileBytes(database_ + "-wal")
                                   : FolderBytes(SharedPostgresCluster().Folder());
  ASSERT_NE(bytes.find("i7-8700"), std::string::npos) << "the bytes hold the stored result";
  for (const std::string& secret : kPrivate) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(rows.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    for (const std::string& answer : answers) EXPECT_EQ(answer.find(secret), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Database, PrivacyTest,
                         testing::Values(SqliteDatabase(), PostgresDatabase()), PrintDatabaseName);

}  // namespace
