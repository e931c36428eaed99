// The text and JSON reports of runs made with the command's options, for
// tests that make their runs by hand: the record of the runs
// (RecordOfRuns) written as the command writes it.
#pragma once

#include <string>

#include "cli/options.h"
#include "cli/text_report.h"
#include "measure/run_series.h"
#include "results/result_json.h"

inline std::string TextReport(const BenchOptions& options, const SeriesResult& series) {
  return TextReport(RecordOfRuns(options, series));
}

// A single finished run whose health was not measured.
inline std::string TextReport(const BenchOptions& options, const RunResult& result) {
  return TextReport(options, SingleRun(result));
}

inline std::string JsonReport(const BenchOptions& options, const SeriesResult& series,
                              const MachineFacts& facts) {
  return ResultJson(RecordOfRuns(options, series, facts));
}

inline std::string JsonReport(const BenchOptions& options, const RunResult& result,
                              const MachineFacts& facts) {
  return JsonReport(options, SingleRun(result), facts);
}
