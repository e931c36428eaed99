// A fixture that runs zorvandi-bench in-process with its history and its
// input files in a folder of the test, and no warnings about the machine.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/bench_command.h"

class CommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvandi-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes a file of the test's folder; returns its path.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }

  // Where the history lives: XDG_DATA_HOME is the test's data folder.
  std::filesystem::path DataHome() const { return folder_ / "data"; }
  std::filesystem::path HistoryPath() const { return DataHome() / "zorvandi" / "results.jsonl"; }

  // An environment with no /proc or /sys to warn about and the history in
  // DataHome(); Run fills in the streams.
  CommandEnvironment Environment() const {
    CommandEnvironment environment;
    environment.root = "/nonexistent-root";
    environment.xdg_data_home = DataHome().string();
    environment.home = "/nonexistent-home";
    return environment;
  }

  struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
  };

  Outcome Run(const std::vector<std::string>& args, CommandEnvironment environment) {
    std::ostringstream out;
    std::ostringstream err;
    environment.out = &out;
    environment.err = &err;
    Outcome outcome;
    outcome.status = RunBenchCommand(args, environment);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }

  std::filesystem::path folder_;
};
