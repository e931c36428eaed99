// The two outputs of zorvandi-bench: the plain report for people and the JSON
// object for scripts. Both are stable formats; fields are only ever added.
#pragma once

#include <cstdint>
#include <string>

struct BenchOptions;
struct RunResult;

// What the JSON object says about the program and the machine.
struct MachineFacts {
  std::string version;
  std::string zlib_version;
  std::string compiler;
  std::string cpu_model;
  int32_t online_cpus = 1;
};

// The score as the window writes it in its result line ("%.13g").
std::string ScoreText(double score);

// The plain report: the result lines, then the table of stage times.
std::string TextReport(const BenchOptions& options, const RunResult& result);

// One JSON object (indented, ending in a newline).
std::string JsonReport(const BenchOptions& options, const RunResult& result,
                       const MachineFacts& facts);
