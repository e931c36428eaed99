// The two outputs of zorvandi-bench: the plain report for people and the JSON
// object for scripts. Both are stable formats; fields are only ever added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/round.h"

struct BenchOptions;
struct RunResult;
struct SeriesResult;

// The version of the JSON object's layout (docs/zorvandi-bench.schema.json);
// raised when a field changes its meaning, never for added fields.
constexpr int kResultFormat = 1;

// What the JSON object says about the program and the machine.
struct MachineFacts {
  std::string version;
  std::string zlib_version;
  std::string compiler;
  std::string cpu_model;
  int32_t online_cpus = 1;
};

// The name of a stage in the reports and the JSON: "fill", "image", "encrypt",
// "compress", "decompress", "decrypt".
std::string_view StageName(RoundStage stage);

// The score as the window writes it in its result line ("%.13g").
std::string ScoreText(double score);

// The plain report: the result lines, the round times and the run's health,
// then the table of stage times. With several runs, a line for each run and
// the spread of their scores; the headline score is their median.
std::string TextReport(const BenchOptions& options, const SeriesResult& series);

// One JSON object (indented, ending in a newline).
std::string JsonReport(const BenchOptions& options, const SeriesResult& series,
                       const MachineFacts& facts);

// The same for a single finished run whose health was not measured.
std::string TextReport(const BenchOptions& options, const RunResult& result);
std::string JsonReport(const BenchOptions& options, const RunResult& result,
                       const MachineFacts& facts);
