// --save-to FOLDER on one-second runs: the result goes whole to a new file
// of its own, named after where and when it ran, and says so in its JSON; a
// folder that cannot be written gives one line and exit 5.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "schema_check.h"

namespace {

std::time_t NoonOnTheThirteenth() { return 1797163200; }  // 2026-12-13T12:00:00Z

class SaveToTest : public CommandFixture {
 protected:
  CommandEnvironment OnSlurm() const {
    CommandEnvironment environment = Environment();
    environment.now = &NoonOnTheThirteenth;
    environment.host = {"c12.cluster.example", "6.1.0-28-amd64", "c12", "4711", "", "", "0", "0-1"};
    return environment;
  }

  std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      files.push_back(entry.path());
    return files;
  }
};

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SaveToTest, WritesTheResultToAFileOfItsOwnNamedAfterWhereAndWhen) {
  const std::filesystem::path folder = folder_ / "shared" / "results";
  const Outcome first = Run({"--seconds", "1", "--json", "--save-to", folder.string()}, OnSlurm());
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome second = Run({"--seconds", "1", "--save-to", folder.string()}, OnSlurm());
  ASSERT_EQ(second.status, 0) << second.err;

  const std::vector<std::filesystem::path> files = FilesIn(folder);
  ASSERT_EQ(files.size(), 2U);  // no temporary file is left, and neither overwrote the other
  const std::string prefix =
      "c12.cluster.example.4711.20261213T120000Z." + std::to_string(getpid()) + ".";
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    EXPECT_EQ(name.rfind(prefix, 0), 0U) << name;
    EXPECT_EQ(name.size(), prefix.size() + 12 + 5) << name;  // 12 random digits and ".json"
    EXPECT_NE(first.err.find("saved the result to " + file.string()) == std::string::npos,
              second.err.find("saved the result to " + file.string()) == std::string::npos)
        << first.err << second.err;
  }
  // The file holds what --json prints.
  const std::string saved = first.err.substr(first.err.find("saved the result to ") + 20);
  const std::string first_file = saved.substr(0, saved.find('\n'));
  EXPECT_EQ(ReadAll(first_file), first.out);
  EXPECT_EQ(SchemaErrors(first.out), "");
  const nlohmann::json json = nlohmann::json::parse(first.out);
  EXPECT_EQ(json["started_at"], "2026-12-13T12:00:00Z");
  EXPECT_EQ(json["host"], nlohmann::json::parse(R"({"name": "c12.cluster.example",
      "kernel": "6.1.0-28-amd64", "cpus": "0-1", "node": "c12", "job_id": "4711",
      "step_id": "0"})"));
}

TEST_F(SaveToTest, AFolderThatCannotBeWrittenGivesOneLineAndExitFive) {
  const std::string blocker = Write("not-a-folder", "a file where the folder should be");
  const Outcome outcome =
      Run({"--seconds", "1", "--json", "--save-to", blocker + "/results"}, OnSlurm());
  EXPECT_EQ(outcome.status, kExitNotSaved);
  EXPECT_EQ(nlohmann::json::parse(outcome.out)["host"]["node"], "c12");  // the report still comes
  const std::string line = std::string(kMessagePrefix) +
                           "the result was not saved: cannot create the folder " + blocker +
                           "/results: ";
  const std::size_t at = outcome.err.find(line);
  ASSERT_NE(at, std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find('\n', at), outcome.err.size() - 1) << outcome.err;  // the last line
}

}  // namespace
