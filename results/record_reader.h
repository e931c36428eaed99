// The whole record a result's JSON holds, read back: the entry point for a
// result from outside (a file written by --json or --save-to, a line of the
// history, a result uploaded to a server). The JSON is read within the
// bounds of results/json_input.h (its size, depth and numbers), every value
// checked against its range (results/result_checks.h) and the record
// against itself (its score the median of its runs', ...) before any field
// is taken; a result that fails says why in one sentence.
//
//   text:   ParseResultRecord(text)
//   file:   ReadResultRecordFile(path) (results/result_file.h), which also
//           says when the file is missing or unreadable
//   JSON already read within bounds: RecordFromJson(input)
#pragma once

#include <string>
#include <string_view>

#include "results/result_record.h"

// The record with every run, each thread's round times, stage times and
// health figures, the verdict and its reasons, the facts, the options, the
// per-core list and "saved_at". What the JSON gives only as a figure of a
// run (its stage times, its failed rounds) goes to the run's first thread,
// so the record writes the same JSON again (results/result_json.h).
struct LoadedRecord {
  ResultRecord record;
  // Fields of newer results that the record does not hold yet: "window" or
  // "command" (a result without one came from the command), and the host
  // name (empty when not given).
  std::string source = "command";
  std::string host;
  // When not empty, why the text is no record: one sentence without the
  // source's name (not JSON, not a zorvandi-bench result, a field missing,
  // of the wrong type or outside its range, of an older or newer format, of
  // another workload, a result that contradicts itself), and `record` holds
  // nothing to use.
  std::string error;
};

LoadedRecord ParseResultRecord(std::string_view text);

struct JsonInput;  // results/json_input.h

// The same from JSON read within bounds with its round times
// (JsonDetail::kWhole, results/json_input.h).
LoadedRecord RecordFromJson(const JsonInput& input);
