// The plain report of zorvandi-bench for people, written from the result
// record; the JSON object for scripts is written from the same record by
// results/result_json.h. Both are stable formats; fields are only ever added.
#pragma once

#include <string>

#include "measure/runner.h"
#include "results/result_json.h"
#include "results/result_record.h"

struct BenchOptions;

// The record of runs made with the command's options.
ResultRecord RecordOfRuns(const BenchOptions& options, SeriesResult series,
                          MachineFacts facts = {});

// The result lines, the round times and the run's health, then the table of
// stage times. With several runs, a line for each run and the spread of
// their scores; the headline score is their median.
std::string TextReport(const ResultRecord& record);
