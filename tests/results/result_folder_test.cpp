// Saving results into a shared folder: names that tell the runs apart and
// never collide, whole files without temporary leftovers, one line when the
// folder cannot be written; and the where-and-when fields of the JSON, as
// written and as a fleet reads them back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "results/result_folder.h"
#include "results/result_json.h"

namespace {

constexpr std::time_t kNoon = 1797163200;  // 2026-12-13T12:00:00Z

// The eight host texts are, in the order the JSON test below maps them, name, kernel, node, job
// id, array job id, array task id, step id and CPU list; `name` is the whole file name expected
// for the fixed time, process 321 and random 0xbeef.
struct NameCase {
  HostFacts host;
  const char* name;
};

// Across the cases, the node is left out when it equals the host name's first label (c12) and kept
// when it differs, and the job id follows it. The step id and CPU list never appear, and an empty
// host becomes unknown-host. A leading dot, slashes and spaces turn into underscores while inner
// dots stay, so the name holds no path separator and does not start with a dot.
TEST(ResultFileName, NamesHostNodeJobStartProcessAndARandomPart) {
  const NameCase cases[] = {
      {{"lab-pc", "6.1", "", "", "", "", "", "0-3"},
       "lab-pc.20261213T120000Z.321.00000000beef.json"},
      {{"c12.cluster.example", "6.1", "c12", "4711", "", "", "0", ""},
       "c12.cluster.example.4711.20261213T120000Z.321.00000000beef.json"},
      {{"vm", "6.1", "zorvandi-node1", "7", "", "", "0", ""},
       "vm.zorvandi-node1.7.20261213T120000Z.321.00000000beef.json"},
      {{"", "", "", "", "", "", "", ""}, "unknown-host.20261213T120000Z.321.00000000beef.json"},
      {{".hidden/../x y", "", "", "", "", "", "", ""},
       "_hidden_.._x_y.20261213T120000Z.321.00000000beef.json"},
  };
  for (const NameCase& each : cases) {
    // The random part is printed as 12 lowercase hex digits with leading zeros, so 0xbeef becomes
    // 00000000beef.
    EXPECT_EQ(ResultFileName(each.host, kNoon, 321, 0xbeef), each.name);
  }
  // Only the low 48 bits of the random number are used: 12 digits.
  EXPECT_EQ(ResultFileName(cases[0].host, kNoon, 321, ~uint64_t{0}),
            "lab-pc.20261213T120000Z.321.ffffffffffff.json");
}

class ResultFolderTest : public ::testing::Test {
 protected:
  // mkdtemp creates the folder and writes its name over the XXXXXX in `pattern`, so the array
  // holds the real path afterwards; a failed ASSERT here stops the test before its body runs.
  void SetUp() override {
    char pattern[] = "/tmp/zorvandi-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // Each test gets a fresh folder, removed with everything in it afterwards, so files saved in one
  // test are never seen by another.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// Reads the file's bytes unchanged in binary mode, so a missing or extra trailing newline shows in
// the comparison.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ResultFolderTest, WritesWholeFilesAndLeavesNoTemporaryOne) {
  // Neither shared nor its dated subfolder exists yet, so the save must create missing parent
  // folders.
  const std::filesystem::path shared = folder_ / "shared" / "2026-12-13";
  const SavedResultFile first = SaveResultInFolder(shared, "a.json", "{\"first\": 1}\n");
  const SavedResultFile second = SaveResultInFolder(shared, "b.json", "{\"second\": 2}\n");
  ASSERT_EQ(first.error, "");
  ASSERT_EQ(second.error, "");
  EXPECT_EQ(first.file, shared / "a.json");
  EXPECT_EQ(ReadAll(first.file), "{\"first\": 1}\n");
  EXPECT_EQ(ReadAll(second.file), "{\"second\": 2}\n");
  int entries = 0;
  // Exactly two entries afterwards shows that no temporary file was left beside the two results.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(shared)) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(ResultFolderTest, ATemporaryFileOfTheSameNameIsNeverReused) {
  // Another writer's temporary file: this save must not write into it.
  std::ofstream(folder_ / ".a.json.tmp") << "another writer's half";
  const SavedResultFile saved = SaveResultInFolder(folder_, "a.json", "{}\n");
  // The temporary name is a dot, the file name and .tmp in the same folder; finding it already
  // there fails the save with the system's text for an existing file, instead of reusing it.
  EXPECT_NE(saved.error.find("cannot write into " + folder_.string() + ": File exists"),
            std::string::npos)
      << saved.error;
  // The other writer's bytes are intact and the target is absent, so the save stopped before
  // writing anything.
  EXPECT_EQ(ReadAll(folder_ / ".a.json.tmp"), "another writer's half");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.json"));
}

TEST_F(ResultFolderTest, AFolderThatCannotBeMadeIsOneLine) {
  // A plain file where a folder is wanted makes creating the folder below it fail.
  std::ofstream(folder_ / "file") << "in the way";
  const SavedResultFile saved = SaveResultInFolder(folder_ / "file" / "results", "a.json", "{}\n");
  EXPECT_EQ(saved.error.rfind(
                "cannot create the folder " + (folder_ / "file" / "results").string() + ": ", 0),
            0U)
      << saved.error;
  // The error must stay one line, whatever text the system adds after the colon.
  EXPECT_EQ(saved.error.find('\n'), std::string::npos);
}

// The host object always carries name, kernel and cpus, and the scheduler fields only when they
// are not empty; started_at is null when the record never set a start time.
TEST(WhereAndWhen, AreWrittenWithTheSchedulersFieldsOnlyWhenSet) {
  ResultRecord record;
  record.started_at = kNoon;
  record.host = {"c12.cluster.example", "6.1.0-28-amd64", "c12", "4712", "4711", "1", "0", "0-15"};
  const nlohmann::json json = nlohmann::json::parse(ResultJson(record));
  EXPECT_EQ(json["started_at"], "2026-12-13T12:00:00Z");
  EXPECT_EQ(json["host"], nlohmann::json::parse(R"({"name": "c12.cluster.example",
      "kernel": "6.1.0-28-amd64", "cpus": "0-15", "node": "c12", "job_id": "4712",
      "array_job_id": "4711", "array_task_id": "1", "step_id": "0"})"));

  ResultRecord here;
  here.host = {"lab-pc", "6.1.0-28-amd64", "", "", "", "", "", "0-3"};
  const nlohmann::json plain = nlohmann::json::parse(ResultJson(here));
  EXPECT_TRUE(plain["started_at"].is_null());
  EXPECT_EQ(plain["host"], nlohmann::json::parse(
                               R"({"name": "lab-pc", "kernel": "6.1.0-28-amd64", "cpus": "0-3"})"));
}

}  // namespace
