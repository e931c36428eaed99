// The skeleton of a self-contained report page and the parts every report
// shares: sections, tables of numbers, lists of facts and verdicts.
//
// A page needs no script and fetches nothing: its style sheet is inline,
// its pictures are inline SVG (html/charts.h). It follows the reader's
// light or dark scheme, stacks its pictures and tables on a narrow screen
// and prints on A4.
//
//   html::Page page("Zorvandi run on host-1");
//   html::Writer& out = page.body();
//   html::OpenSection(out, "Health");
//   html::WriteVerdict(out, {html::Tone::kWarning, "disturbed", {"another process ..."}});
//   html::CloseSection(out);
//   std::string text = page.Finish();
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "html/markup.h"

namespace html {

class Page {
 public:
  // Writes the doctype, <head> (charset, viewport, colour schemes, a
  // content security policy that allows no script and no fetch, title,
  // style sheet), opens <body> and writes `title` as its <h1>. `subtitle`,
  // when not empty, follows as a line of smaller text.
  explicit Page(std::string_view title, std::string_view subtitle = {});

  Writer& body() { return writer_; }

  // The whole page, every open element closed.
  std::string Finish();

 private:
  Writer writer_;
};

// <section> with an <h2> heading; CloseSection ends it.
void OpenSection(Writer& out, std::string_view heading);
void CloseSection(Writer& out);

// A paragraph of text.
void WriteParagraph(Writer& out, std::string_view text);

// A table of numbers (or words). Numeric columns are aligned to the right in
// tabular figures; the caller formats the cells (FormatNumber) so that a
// number has the same digits in the table and in the picture beside it.
struct Column {
  std::string heading;  // with its unit, e.g. "rate (rounds/s)"
  bool numeric = false;
  bool whole = false;  // kept on one line (dates, short words)
};
struct Table {
  std::string caption;
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // each as many cells as columns
  // A long table (more than this many rows) is folded into a <details>
  // element, open to a click and with no script, after the first rows.
  std::size_t rows_shown = 12;
};
void WriteTable(Writer& out, const Table& table);

// Name and value pairs (system facts, options) as a two-column table.
void WriteFacts(Writer& out, std::string_view caption,
                const std::vector<std::pair<std::string, std::string>>& facts);

// How a verdict reads: each has its own colour AND its own symbol, and the
// word is always written, so no verdict rests on colour alone.
enum class Tone {
  kGood,     // ✓ e.g. "healthy", "faster"
  kNeutral,  // ● e.g. "within noise"
  kWarning,  // ▲ e.g. "disturbed", "slower", "runs disagree"
};
struct Verdict {
  Tone tone = Tone::kNeutral;
  std::string word;                  // the verdict, e.g. "within noise"
  std::vector<std::string> reasons;  // each one line, e.g. "Mann-Whitney U, p = 0.40"
};
void WriteVerdict(Writer& out, const Verdict& verdict);

// The symbol shown before a verdict of `tone`.
std::string_view ToneSymbol(Tone tone);

}  // namespace html
