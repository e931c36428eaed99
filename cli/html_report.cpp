/*
 * Assembles the HTML report page. TitleOf picks the title. HtmlReport then writes, in order, a
 * comparison section (the one given, or one built from the results, each against the first), the
 * history section when asked for, and each result's own sections, all into one html::Page.
 * WriteHtmlFile writes a finished page to disk and reports a failure as one line.
 */
#include "cli/html_report.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli/html_sections.h"
#include "html/page.h"
#include "results/comparison_reader.h"

namespace {

// The page's title: what it shows, and of which machine when there is one.
std::string TitleOf(const HtmlReportInput& input) {
  // With no results the page shows only the history. With two or more it is a comparison. With one
  // it names the kind of run and its machine.
  if (input.results.empty()) return "Zorvandi history";
  if (input.results.size() > 1) {
    return fmt::format("Zorvandi comparison of {} results", input.results.size());
  }
  const ResultRecord& record = input.results.front().loaded.record;
  // per_core is tested first, so a per-core record with many runs still reads "per-core runs".
  const char* kind = record.options.per_core         ? "per-core runs"
                     : record.series.runs.size() > 1 ? "runs"
                                                     : "run";
  return fmt::format("Zorvandi {} on {}", kind, MachineName(input.results.front().loaded));
}

}  // namespace

std::string HtmlReport(const HtmlReportInput& input) {
  html::Page page(TitleOf(input), "zorvandi-bench report");
  html::Writer& out = page.body();
  // A given comparison takes the place of one built from the results, so with both present the
  // results are not compared among themselves.
  if (!input.comparison.empty()) {
    WriteComparisonSection(out, input.comparison);
  } else if (input.results.size() > 1) {
    std::vector<ComparedResult> compared;
    for (const ReportedResult& result : input.results) {
      compared.push_back(ComparedOf(result.loaded.record, result.label));
    }
    WriteComparisonSection(out, compared);
  }
  if (input.history) WriteHistorySection(out, *input.history);
  for (const ReportedResult& result : input.results) WriteResultSections(out, result);
  return page.Finish();
}

std::string HtmlComparisonReport(std::span<const ComparedResult> results) {
  html::Page page(fmt::format("Zorvandi comparison of {} results", results.size()),
                  "zorvandi-bench compare");
  WriteComparisonSection(page.body(), results);
  return page.Finish();
}

std::string WriteHtmlFile(const std::string& file, std::string_view page) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Each step runs only while the stream is good. close() comes before the final check, so a
  // failure while flushing also leads to the error line.
  if (out) out.write(page.data(), static_cast<std::streamsize>(page.size()));
  if (out) out.close();
  if (!out) return "cannot write the HTML report " + file + ": " + std::strerror(errno);
  return {};
}
