/*
 * Builds a report page on one Writer. The Page constructor writes the whole head and opens body,
 * the free functions append sections, paragraphs, tables, fact lists and verdicts inside whatever
 * element is open, and Page::Finish returns the text with everything still open closed. Each
 * helper except OpenSection and CloseSection leaves the nesting as it found it, so callers must
 * pair those two themselves. Text reaches the page only through Writer's escaping methods; only
 * the doctype and the style sheet go in as constant markup.
 */
#include "html/page.h"

#include <algorithm>

#include <fmt/format.h>

#include "html/style_sheet.h"

namespace html {

// The order matters. The head's elements go inside <head>, which is closed before <body> opens.
// <body> and <html> stay open until Finish closes them, so callers always write into the body.
Page::Page(std::string_view title, std::string_view subtitle) {
  writer_.AppendConstant("<!DOCTYPE html>\n");
  writer_.Open("html", {{"lang", "en"}});
  writer_.Open("head");
  writer_.Empty("meta", {{"charset", "utf-8"}});
  writer_.Empty("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
  writer_.Empty("meta", {{"name", "color-scheme"}, {"content", "light dark"}});
  // The page asks the browser to run no script and fetch nothing, whatever
  // a result file smuggled past the escaping: only its own inline style.
  writer_.Empty("meta", {{"http-equiv", "Content-Security-Policy"},
                         {"content", "default-src 'none'; style-src 'unsafe-inline'"}});
  writer_.Element("title", title);
  writer_.Open("style");
  // The style sheet goes in unescaped through AppendConstant. Passed to Text, its quotes would
  // become character references and the CSS would no longer parse.
  writer_.AppendConstant(kStyleSheet);
  writer_.Close();
  writer_.Close();  // head
  writer_.Open("body");
  writer_.Element("h1", title);
  if (!subtitle.empty()) writer_.Element("p", {{"class", "subtitle"}}, subtitle);
}

std::string Page::Finish() { return writer_.Finish(); }

void OpenSection(Writer& out, std::string_view heading) {
  out.Open("section");
  out.Element("h2", heading);
}

void CloseSection(Writer& out) { out.Close(); }

void WriteParagraph(Writer& out, std::string_view text) { out.Element("p", text); }

namespace {

// A row shorter than the columns gets empty cells, and cells beyond the last column are not
// written, so each row has exactly one cell per column.
void WriteRows(Writer& out, const Table& table, std::size_t begin, std::size_t end) {
  for (std::size_t r = begin; r < end; ++r) {
    const std::vector<std::string>& row = table.rows[r];
    out.Open("tr");
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const std::string_view cell = c < row.size() ? std::string_view(row[c]) : std::string_view();
      // A numeric column gets class num and a whole one gets whole. When both are set, numeric
      // wins.
      if (table.columns[c].numeric || table.columns[c].whole) {
        out.Element("td", {{"class", table.columns[c].numeric ? "num" : "whole"}}, cell);
      } else {
        out.Element("td", cell);
      }
    }
    out.Close();
  }
}

void WriteHead(Writer& out, const Table& table) {
  out.Open("thead").Open("tr");
  for (const Column& column : table.columns) {
    // Only numeric headings get num, so they align with their figures; whole is not applied to
    // headings.
    if (column.numeric) {
      out.Element("th", {{"scope", "col"}, {"class", "num"}}, column.heading);
    } else {
      out.Element("th", {{"scope", "col"}}, column.heading);
    }
  }
  out.Close().Close();
}

}  // namespace

void WriteTable(Writer& out, const Table& table) {
  const std::size_t shown = std::min(table.rows.size(), table.rows_shown);
  // There are three cases. Some rows shown gives a visible table, plus a folded rest when the
  // table is longer. No rows at all gives a visible table of headings only. Rows with rows_shown 0
  // gives no visible table, only the folded one.
  if (shown > 0 || table.rows.empty()) {
    out.Open("table");
    if (!table.caption.empty()) out.Element("caption", table.caption);
    WriteHead(out, table);
    out.Open("tbody");
    WriteRows(out, table, 0, shown);
    out.Close().Close();
  }
  if (shown == table.rows.size()) return;
  // The rest folded: <details> opens without a script.
  out.Open("details");
  // With 20 rows, rows_shown 12 gives "8 more rows". With rows_shown 0 and caption Summary it
  // gives "Summary (20 rows)", because no visible caption comes before it. The folded table
  // repeats the headings.
  out.Element("summary", shown == 0 ? fmt::format("{} ({} rows)", table.caption, table.rows.size())
                                    : fmt::format("{} more rows", table.rows.size() - shown));
  out.Open("table");
  WriteHead(out, table);
  out.Open("tbody");
  WriteRows(out, table, shown, table.rows.size());
  out.Close().Close().Close();
}

void WriteFacts(Writer& out, std::string_view caption,
                const std::vector<std::pair<std::string, std::string>>& facts) {
  out.Open("table", {{"class", "facts"}});
  if (!caption.empty()) out.Element("caption", caption);
  out.Open("tbody");
  for (const auto& [name, value] : facts) {
    out.Open("tr");
    out.Element("th", {{"scope", "row"}}, name);
    out.Element("td", value);
    out.Close();
  }
  out.Close().Close();
}

// kNeutral, and any value outside the three named ones, falls through to the neutral symbol.
std::string_view ToneSymbol(Tone tone) {
  switch (tone) {
    case Tone::kGood:
      return "\xE2\x9C\x93";  // ✓
    case Tone::kWarning:
      return "\xE2\x96\xB2";  // ▲
    case Tone::kNeutral:
      break;
  }
  return "\xE2\x97\x8F";  // ●
}

void WriteVerdict(Writer& out, const Verdict& verdict) {
  // Neutral gets only the verdict class, so it keeps the page's own text colour.
  const char* tone_class = verdict.tone == Tone::kGood      ? "verdict tone-good"
                           : verdict.tone == Tone::kWarning ? "verdict tone-warning"
                                                            : "verdict";
  out.Open("p", {{"class", tone_class}});
  // The symbol is hidden from screen readers because the word after it carries the verdict.
  out.Element("span", {{"class", "symbol"}, {"aria-hidden", "true"}}, ToneSymbol(verdict.tone));
  out.Element("strong", verdict.word);
  out.Close();
  if (verdict.reasons.empty()) return;
  out.Open("ul", {{"class", "reasons"}});
  for (const std::string& reason : verdict.reasons) out.Element("li", reason);
  out.Close();
}

}  // namespace html
