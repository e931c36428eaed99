// The sections of the HTML report (cli/html_report.h): a result's runs and
// health, the per-core scores, a comparison and the history.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "results/comparison.h"
#include "results/history_entry.h"
#include "results/record_reader.h"

namespace html {
class Writer;
}

// A result to show, with the name it was given by (a file's name, "@3").
struct ReportedResult {
  std::string label;
  LoadedRecord loaded;
};

// "with 3 and 3 runs no difference can reach p below 0.1": the smallest
// two-sided p-value an exact Mann–Whitney U test can give for n and m runs,
// 2 / C(n + m, n), in words.
std::string SmallestPValueText(std::size_t n, std::size_t m);

// The host name when the result gives one, else its CPU model.
std::string MachineName(const LoadedRecord& loaded);

// The result's score and runs, the per-core scores, each run's rate and
// round times (of at most kDetailedRuns runs) and health, the facts and the
// options.
void WriteResultSections(html::Writer& out, const ReportedResult& result);

// The results' scores with the spread of their runs, and each one's verdict
// against the first with the test it rests on.
void WriteComparisonSection(html::Writer& out, std::span<const ComparedResult> results);

// The score over time, a picture for each machine.
void WriteHistorySection(html::Writer& out, std::span<const HistoryEntry> history);

// A record of more runs than this shows the rate and the round times of its
// median run only.
inline constexpr std::size_t kDetailedRuns = 3;
