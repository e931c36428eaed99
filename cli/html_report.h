// The report as one self-contained HTML page (inline SVG and CSS, no script,
// nothing fetched), written from result records: one run, several runs,
// per-core runs, a comparison of results and the history, each picture with
// a table of its numbers beside it. Every text that comes from a result is
// escaped by the writer (html/markup.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "results/comparison.h"
#include "results/result_json.h"

// A result to show, with the name it was given by (a file's name, "@3").
struct ReportedResult {
  std::string label;
  LoadedRecord loaded;
};

// What one page shows: the results (compared, each against the first, when
// there are two or more) and the saved runs of the history, when asked for.
struct HtmlReportInput {
  std::vector<ReportedResult> results;
  std::optional<std::vector<HistoryRun>> history;
  // A comparison made elsewhere (a run against its --baseline), shown
  // instead of one of `results`.
  std::vector<ComparedResult> comparison;
};

std::string HtmlReport(const HtmlReportInput& input);

// The page of a comparison of results that hold only what a comparison
// needs (compare --html, with files of any format this program reads).
std::string HtmlComparisonReport(std::span<const ComparedResult> results);

// "with 3 and 3 runs no difference can reach p below 0.1": the smallest
// two-sided p-value an exact Mann–Whitney U test can give for n and m runs,
// 2 / C(n + m, n), in words.
std::string SmallestPValueText(std::size_t n, std::size_t m);
double SmallestPValue(std::size_t n, std::size_t m);
