// The result's JSON written: the record as one object (--json, --save-to),
// its line in the history, and results compared. The fields are named once
// in results/result_fields.h; they are read back by the whole record's
// reader (results/record_reader.h) and by the narrower readers beside the
// features that need less: results/comparison_reader.h,
// results/fleet_reader.h and results/history_reader.h. The layout is
// docs/zorvandi-bench.schema.json; fields are only ever added.
#pragma once

#include <array>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "bench/round.h"
#include "measure/runner.h"
#include "results/comparison.h"
#include "results/result_fields.h"
#include "results/result_record.h"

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

// Several results compared, each against the first, as one JSON object
// (indented, ending in a newline).
std::string ComparisonJson(std::span<const ComparedResult> results);

// A run's mean stage times to the microsecond, as "stage_ms" gives them.
std::array<double, kRoundStageCount> StageMicroseconds(const RunResult& result);
