// The result as JSON, both ways: the writer and the reader side by side, so
// that each field is named once, with the layout's version and the round's
// workload id. The layout is docs/zorvandi-bench.schema.json; fields are
// only ever added.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "results/comparison.h"
#include "results/fleet.h"
#include "results/result_record.h"
#include "results/saved_run.h"

// The version of the JSON object's layout; raised when a field changes its
// meaning, never for added fields.
constexpr int kResultFormat = 1;

// The result as one JSON object (indented, ending in a newline). With
// `baseline_comparison` (the baseline first, then this result), the object
// also holds "baseline_comparison", laid out as ComparisonJson.
std::string ResultJson(const ResultRecord& record,
                       std::span<const ComparedResult> baseline_comparison = {});

// The result's line in the history: its JSON object on one line, with
// "saved_at" (UTC, e.g. "2026-12-13T05:30:12Z") first, and "\n".
std::string HistoryLine(const ResultRecord& record, std::time_t saved_at);

// The same for the JSON text of a result: empty when `result_json` is not a
// JSON object.
std::string HistoryLine(std::string_view result_json, std::time_t saved_at);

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

// One line of the history, or nothing when it is damaged (see
// ReadHistoryEntry); fields the listing cannot use are left empty. `number`
// is left 0.

// The whole record a result's JSON holds, read back: every run with each
// thread's round times, stage times and health figures, the verdict and its
// reasons, the facts, the options, the per-core list and "saved_at". What
// the JSON gives only as a figure of a run (its stage times, its failed
// rounds) goes to the run's first thread, so the record writes the same JSON
// again.
struct LoadedRecord {
  ResultRecord record;
  // Fields of newer results that the record does not hold yet: "window" or
  // "command" (a result without one came from the command), and the host
  // name (empty when not given).
  std::string source = "command";
  std::string host;
  std::string error;  // one line, as ParseResult's, when not empty
};
LoadedRecord ParseResultRecord(std::string_view text);
// The same from JSON read within bounds, round times kept
// (results/json_input.h).
LoadedRecord RecordOf(const JsonInput& input);

// What a picture of the history needs from one saved line, read without
// its round times (a history of a thousand one-minute runs holds hundreds of
// megabytes of them).
struct HistoryRun {
  int32_t number = 0;  // "@N"; left 0, for the caller to set
  std::optional<std::time_t> saved_at;
  std::optional<double> score;  // none for a run that claims no score
  bool clean = false;           // its health verdict was "clean"
  std::string source = "command";
  std::string host;  // empty when not given
  std::string cpu_model;
  int32_t threads = 0;
  bool per_core = false;
};
// Nothing when `line` is not a result of ours.
std::optional<HistoryRun> ParseHistoryRun(std::string_view line);

std::optional<HistoryEntry> ParseHistoryEntry(std::string_view line);

// What judging a fleet needs from one result: its host, group, runs (each
// named by the host's job and the result's start time, so that one run given
// twice can be found) and per-core runs, and when it started.
struct LoadedFleetHost {
  FleetHostInput host;
  std::string started_at;  // as the result gives it; empty for an older result
  std::string error;       // as ParseResult's, when not empty
};

// Reads the JSON text of one result for a fleet. A result that does not say
// where it ran is named after `label` (its file name without ".json").
LoadedFleetHost ParseFleetHost(std::string_view text, std::string label);
// The same from JSON read within bounds (results/json_input.h).
LoadedFleetHost FleetHostOf(const JsonInput& input, std::string label);

struct HistoryLineRead {
  std::optional<HistoryEntry> entry;
  std::string damage;  // why there is no entry: one line
};

// One line of the history, or why it is damaged: not a JSON object of
// zorvandi-bench, a value outside its range or a result that contradicts
// itself (as ParseResult would say).
HistoryLineRead ReadHistoryEntry(std::string_view line);

// Several results compared, each against the first, as one JSON object
// (indented, ending in a newline).
std::string ComparisonJson(std::span<const ComparedResult> results);
