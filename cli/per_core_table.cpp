/*
 * Builds the text for --per-core: a right-aligned table of each CPU's one-thread score and its
 * percentage difference from the median, then a line with the median and the lowest-to-highest
 * spread, then a note for each CPU that SummarizeCores lists as slow.
 */
#include "cli/per_core_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "cli/text_chart.h"
#include "measure/run_texts.h"
#include "measure/runner.h"

std::string PerCoreTable(std::span<const CoreScore> cores) {
  if (cores.empty()) return "no CPUs were measured\n";
  const CoreSummary summary = SummarizeCores(cores);
  std::vector<std::vector<std::string>> rows = {{"cpu", "score", "vs median"}};
  for (const CoreScore& core : cores) {
    // With a median of 200 and a score of 190 this gives 100·(190/200 − 1) = −5.0, printed with
    // its sign as "-5.0 %"; a zero median yields 0 instead of dividing by zero.
    const double difference =
        summary.median > 0.0 ? 100.0 * (core.score / summary.median - 1.0) : 0.0;
    rows.push_back(
        {std::to_string(core.cpu), ScoreText(core.score), fmt::format("{:+.1f} %", difference)});
  }
  std::string text = TextTable(rows, {true, true, true});
  text += "median " + ScoreText(summary.median) + ", spread " + ScoreText(summary.lowest) + " to " +
          ScoreText(summary.highest) +
          fmt::format(" ({:.1f} % of the median)\n", 100.0 * summary.spread);
  for (const int32_t cpu : summary.slow_cpus) {
    // slow_cpus holds CPU numbers, not positions in `cores`, so the score is found by matching the
    // cpu field.
    const auto core = std::find_if(cores.begin(), cores.end(),
                                   [cpu](const CoreScore& c) { return c.cpu == cpu; });
    text += fmt::format(
        "note: CPU {} scores {:.1f} % below the median: a slow core, an efficiency core "
        "of a hybrid CPU, or a core shared with other work\n",
        cpu, 100.0 * (1.0 - core->score / summary.median));
  }
  return text;
}
