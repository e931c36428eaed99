/*
 * Renders a comparison of results for people, each judged against the first. It builds a result
 * table, a stage table, one verdict line for each later result and the score bars. Verdicts come
 * from CompareResults. A verdict line takes one form for inconclusive or not-comparable results,
 * another for rank-test verdicts and a third for noise-floor verdicts. The verdict's warnings are
 * added to the end of every form.
 */
#include "cli/comparison_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/text_chart.h"
#include "measure/run_texts.h"
#include "measure/runner.h"

namespace {

// Columns of the bar chart's longest bar.
constexpr std::size_t kBarWidth = 40;
constexpr const char* kColumnGap = "  ";

std::string RatioText(std::optional<double> ratio) {
  // A missing ratio shows as "-".
  return ratio ? fmt::format("{:.3f}", *ratio) : std::string("-");
}

// Each row's ratio is its score against the first result's, so the first row's ratio is against
// itself.
std::string ResultTable(std::span<const ComparedResult> results) {
  std::vector<std::vector<std::string>> rows = {
      {"result", "CPU", "threads", "version", "zlib", "score", "ratio", "health"}};
  for (const ComparedResult& result : results) {
    rows.push_back({result.label, result.cpu_model, std::to_string(result.threads), result.version,
                    result.zlib_version, ScoreText(result.score),
                    RatioText(Ratio(result.score, results.front().score)),
                    result.health.empty() ? "unknown" : result.health});
  }
  return TextTable(rows, {false, false, true, false, false, true, true, false});
}

// The columns are the first result's times, then times and a ratio for each later result; `header`
// and `right` grow together.
std::string StageTable(std::span<const ComparedResult> results) {
  std::vector<std::string> header = {"stage"};
  std::vector<bool> right = {false};
  for (std::size_t index = 0; index < results.size(); ++index) {
    header.push_back(results[index].label);
    right.push_back(true);
    if (index > 0) {
      header.push_back("ratio");
      right.push_back(true);
    }
  }
  std::vector<std::vector<std::string>> rows = {header};
  const auto add_row = [&](std::string_view name, auto ms_of) {
    std::vector<std::string> row = {std::string(name)};
    const double first_ms = ms_of(results.front());
    for (std::size_t index = 0; index < results.size(); ++index) {
      const double ms = ms_of(results[index]);
      // A window run times whole rounds, not their stages: "-".
      row.push_back(Usable(ms) ? fmt::format("{:.3f}", ms) : std::string("-"));
      if (index > 0) row.push_back(RatioText(Ratio(ms, first_ms)));
    }
    rows.push_back(row);
  };
  for (int stage = 0; stage < kRoundStageCount; ++stage) {
    add_row(StageName(static_cast<RoundStage>(stage)),
            [stage](const ComparedResult& result) { return result.stage_ms[stage]; });
  }
  // The round row uses RoundMs, computed by the same row builder as the stages.
  add_row("round", [](const ComparedResult& result) { return RoundMs(result); });
  std::string text = TextTable(rows, right);
  if (results.size() > 1) {
    text += "(ms per round; ratio: time against the first result, above 1 is slower)\n";
  } else {
    text += "(ms per round)\n";
  }
  return text;
}

// What a difference had to exceed: "the noise floor of 3.0 %", "the noise
// floor of 5.2 %, the spread of the runs", "one round's worth of 5.0 %".
std::string ResolvableText(const Verdict& verdict) {
  // The match is on the exact text of resolvable_by, and any other text is printed as given.
  // Example: a resolvable of 0.03 under "the noise floor" gives "the noise floor of 3.0 %".
  if (verdict.resolvable_by == "the noise floor") {
    return fmt::format("the noise floor of {:.1f} %", 100.0 * verdict.resolvable);
  }
  if (verdict.resolvable_by == "the spread of the repeated runs") {
    return fmt::format("the noise floor of {:.1f} %, the spread of the runs",
                       100.0 * verdict.resolvable);
  }
  return fmt::format("{} of {:.1f} %", verdict.resolvable_by, 100.0 * verdict.resolvable);
}

// "b.json against a.json: slower, -6.0 % (beyond the noise floor of 3.0 %;
// 1 run against 1: ...)", or "could not judge: a.json was disturbed: ...".
std::string VerdictLine(const ComparedResult& first, const ComparedResult& other,
                        const ResultComparison& comparison) {
  const Verdict& verdict = comparison.verdict;
  std::string line =
      other.label + " against " + first.label + ": " + std::string(VerdictWord(verdict.judgement));
  // Inconclusive and not-comparable verdicts print their reason instead of a difference and a
  // method.
  if (verdict.judgement == Judgement::kInconclusive ||
      verdict.judgement == Judgement::kNotComparable) {
    line += ": " + verdict.why;
  } else if (comparison.rank_test) {
    // Any judgement other than same means p fell below the threshold, which the text states as
    // 0.01.
    const bool significant = verdict.judgement != Judgement::kSame;
    // Example: a difference of -0.06 prints as ", -6.0 %".
    line += fmt::format(", {:+.1f} %", 100.0 * verdict.difference);
    line += fmt::format(" (p = {:.2g}{}; Mann–Whitney U test over {} runs against {})",
                        comparison.p_value, significant ? " < 0.01" : ", not below 0.01",
                        comparison.runs, comparison.first_runs);
  } else {
    const bool within = verdict.judgement == Judgement::kSame;
    line += fmt::format(", {:+.1f} %", 100.0 * verdict.difference);
    line += fmt::format(
        " ({} {}; {} run{} against {}: "
        "with --runs 5 on both, a rank test gives a sound verdict)",
        within ? "within" : "beyond", ResolvableText(verdict), comparison.runs,
        comparison.runs == 1 ? "" : "s", comparison.first_runs);
  }
  // Warnings follow every form of the line, each after "; ".
  for (const std::string& warning : verdict.warnings) line += "; " + warning;
  return line + "\n";
}

}  // namespace

// Bars scale to the best usable score, which gets the full kBarWidth columns. An unusable score,
// or no usable score at all, gives an empty bar.
std::string ScoreBars(std::span<const ComparedResult> results) {
  double best = 0.0;
  std::size_t label_width = 0;
  std::size_t score_width = 0;
  for (const ComparedResult& result : results) {
    if (Usable(result.score)) best = std::max(best, result.score);
    label_width = std::max(label_width, DisplayWidth(result.label));
    score_width = std::max(score_width, ScoreText(result.score).size());
  }
  std::string chart;
  for (std::size_t index = 0; index < results.size(); ++index) {
    const ComparedResult& result = results[index];
    const double fraction = best > 0.0 && Usable(result.score) ? result.score / best : 0.0;
    std::string line = PadRight(result.label, label_width) + kColumnGap +
                       HorizontalBar(fraction, kBarWidth) + kColumnGap +
                       PadLeft(ScoreText(result.score), score_width);
    // "(first)" marks the reference only when there are other results.
    if (index == 0 && results.size() > 1) line += "  (first)";
    chart += line + "\n";
  }
  return chart;
}

std::string ComparisonText(std::span<const ComparedResult> results) {
  // Empty input gives empty text, and verdict lines appear only with two or more results.
  if (results.empty()) return {};
  std::string text = ResultTable(results);
  text += "\n";
  text += StageTable(results);
  if (results.size() > 1) {
    text += "\n";
    for (std::size_t index = 1; index < results.size(); ++index) {
      // Each later result is judged only against the first, never against the result before it.
      text += VerdictLine(results.front(), results[index],
                          CompareResults(results.front(), results[index]));
    }
  }
  text += "\n";
  text += ScoreBars(results);
  return text;
}
