// What a comparison reads of a result: the figures of results/comparison.h,
// from a record made here or from a result's JSON (a file written by
// --json, a line of the history), read within the bounds of
// results/json_input.h.
#pragma once

#include <string>
#include <string_view>

#include "results/comparison.h"
#include "results/result_record.h"

// What a comparison needs from a result that has a score, taken from the
// record as ParseResult takes it from the record's JSON.
ComparedResult ComparedOf(const ResultRecord& record, std::string label);

struct LoadedResult {
  ComparedResult result;
  std::string error;  // what is wrong with it, when not empty
};

// Reads the JSON text of one result. The error, one line without the file's
// name, says what is wrong: not JSON (or larger, deeper or with numbers
// beyond what a result has: results/json_input.h), not a zorvandi-bench
// result, not of its schema (a field missing, of the wrong type or outside
// its range), of an older or newer `format`, of another `workload`, a result
// that contradicts itself (its score not the median of its runs'), or a run
// that was interrupted and claims no score.
LoadedResult ParseResult(std::string_view text, std::string label);

struct JsonInput;  // results/json_input.h

// The result in JSON read within bounds (results/json_input.h), or the
// input's error, or why it is not one that can be compared, as ParseResult
// says it: the step the readers of text and of files share.
LoadedResult ResultOf(const JsonInput& input, std::string label);
