// The report as one self-contained HTML page (inline SVG and CSS, no script,
// nothing fetched), written from result records: one run, several runs,
// per-core runs, a comparison of results and the history, each picture with
// a table of its numbers beside it. Every text that comes from a result is
// escaped by the writer (html/markup.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/html_sections.h"
#include "results/comparison.h"
#include "results/history_entry.h"

// What one page shows: the results (compared, each against the first, when
// there are two or more) and the saved runs of the history, when asked for.
struct HtmlReportInput {
  std::vector<ReportedResult> results;
  // The saved runs of the history, when asked for; the history outlives the
  // page's writing.
  std::optional<std::span<const HistoryEntry>> history;
  // A comparison made elsewhere (a run against its --baseline), shown
  // instead of one of `results`.
  std::vector<ComparedResult> comparison;
};

std::string HtmlReport(const HtmlReportInput& input);

// The page of a comparison of results that hold only what a comparison
// needs (compare --html, with files of any format this program reads).
std::string HtmlComparisonReport(std::span<const ComparedResult> results);

// Writes `page` to `file`; returns an empty text, or one line that says why
// it was not written.
std::string WriteHtmlFile(const std::string& file, std::string_view page);
