#include "cli/history_listing.h"

#include <algorithm>
#include <span>
#include <vector>

#include "cli/text_chart.h"
#include "measure/round_times.h"
#include "measure/run_texts.h"
#include "measure/runner.h"

namespace {

// The sparkline of a long history shows its most recent runs.
constexpr std::size_t kSparklineRuns = 100;

// "2026-12-13T05:30:12Z" as "2026-12-13 05:30"; other texts as they are.
std::string DateText(const std::string& saved_at) {
  if (saved_at.size() < 16 || saved_at[10] != 'T') return saved_at;
  return saved_at.substr(0, 10) + " " + saved_at.substr(11, 5);
}

// The score, or why there is none: a run cut short (a window closed during
// its run) claims none.
std::string ScoreColumn(const HistoryEntry& entry) {
  if (entry.score) return ScoreText(*entry.score);
  return entry.interrupted ? "interrupted" : "-";
}

}  // namespace

std::string HistoryListing(const History& history) {
  if (history.entries.empty() && history.damaged.empty()) {
    return "no saved runs in " + history.file.string() + " (zorvandi-bench --save adds one)\n";
  }
  std::vector<std::vector<std::string>> rows = {
      {"#", "saved (UTC)", "source", "options", "score", "health"}};
  std::vector<double> scores;
  auto damaged = history.damaged.begin();
  for (std::size_t index = 0; index <= history.entries.size(); ++index) {
    // Damaged lines where they are in the file, without a number: "@N"
    // counts saved runs only, here as in a comparison.
    for (; damaged != history.damaged.end() && damaged->after == index; ++damaged) {
      rows.push_back({"-", "", "",
                      "line " + std::to_string(damaged->line_number) + ": " + damaged->reason, "-",
                      "damaged"});
    }
    if (index == history.entries.size()) break;
    const HistoryEntry& entry = history.entries[index];
    std::string number = "@";  // appended, not "@" + ...: GCC 12 warns wrongly on that
    number += std::to_string(entry.number);
    rows.push_back({number, DateText(entry.saved_at), entry.source, entry.options,
                    ScoreColumn(entry), entry.health});
    if (entry.score) scores.push_back(*entry.score);
  }
  std::string text = TextTable(rows, {true, false, false, false, true, false});
  if (!scores.empty()) {
    const std::size_t shown = std::min(scores.size(), kSparklineRuns);
    const std::span<const double> recent(scores.data() + scores.size() - shown, shown);
    const auto [low, high] = std::minmax_element(recent.begin(), recent.end());
    text += "\nscores, oldest first";
    if (shown < scores.size()) text += " (the last " + std::to_string(shown) + ")";
    text += ": " + Sparkline(recent, kSparklineStep) + "  " + ScoreText(*low) + " to " +
            ScoreText(*high) + "\n";
  }
  return text;
}
