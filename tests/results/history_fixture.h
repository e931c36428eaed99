// A history file in a folder of its own for each test, and results cut down
// to the fields the history reads.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "results/history.h"
#include "results/result_json.h"

namespace fs = std::filesystem;

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline std::string Contents(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream stream(file, std::ios::binary);
  stream << text;
}

// A result as --json writes it, cut down to the fields the history reads.
inline std::string Result(double score, int threads = 1, int seconds = 60) {
  nlohmann::ordered_json json;
  json["program"] = "zorvandi-bench";
  json["threads"] = threads;
  json["seconds"] = seconds;
  json["seed"] = nullptr;
  json["score"] = score;
  json["verify"] = false;
  return json.dump(2) + "\n";
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvandi-history-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Two folders to create: data/ and data/zorvandi/.
    file_ = folder_ / "data" / "zorvandi" / "results.jsonl";
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Save(const std::string& result_json, std::time_t when = 1000000000) {
    ASSERT_EQ(AppendHistoryLine(file_, HistoryLine(result_json, when)), "");
  }

  fs::path folder_;
  fs::path file_;
};
