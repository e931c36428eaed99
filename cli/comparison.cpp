/*
 * Builds the text and JSON forms of a comparison of results, each judged against the first.
 * CompareScores is the core: it uses a Mann–Whitney U rank test when both sides have enough run
 * scores. Otherwise it uses a noise floor widened to the larger spread of the runs. ComparisonText
 * and ComparisonJson both call it for each later result. A ratio is given only when both figures
 * are finite and positive; otherwise it shows as "-" or null.
 */
#include "cli/comparison.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/mann_whitney.h"
#include "cli/report.h"
#include "cli/statistics.h"
#include "cli/text_chart.h"

namespace {

// Columns of the bar chart's longest bar.
constexpr std::size_t kBarWidth = 40;
constexpr const char* kColumnGap = "  ";

// Formats into a fixed 256-byte buffer; snprintf cuts off longer output rather than writing past
// it.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The run scores, or the headline score alone for a result without them.
std::vector<double> RunScores(const ComparedResult& result) {
  // A result without run scores counts as a single run of its headline score.
  if (result.run_scores.empty()) return {result.score};
  return result.run_scores;
}

// (max - min) / median of the runs; zero for a single run.
double RunSpread(const std::vector<double>& runs) {
  // Example: runs of 90, 100 and 110 have a median of 100, so the spread is (110 - 90) / 100 =
  // 0.2. A median that is not positive gives 0 instead of a division.
  if (runs.size() < 2) return 0.0;
  const auto [low, high] = std::minmax_element(runs.begin(), runs.end());
  const double median = Median(runs);
  return median > 0.0 ? (*high - *low) / median : 0.0;
}

// Zero, negative, NaN and infinite figures are left out of ratios, verdicts and the bar scaling.
bool Usable(double score) { return std::isfinite(score) && score > 0.0; }

// A ratio of two positive figures, or nothing.
std::optional<double> Ratio(double value, double reference) {
  if (!Usable(value) || !Usable(reference)) return std::nullopt;
  return value / reference;
}

std::string RatioText(std::optional<double> ratio) {
  return ratio ? Format("%.3f", *ratio) : std::string("-");
}

// The round time is the sum of the stage times; for example, stages of 1.5, 2.0 and 0.5 ms give a
// round of 4.0 ms.
double RoundMs(const ComparedResult& result) {
  double total = 0.0;
  for (const double ms : result.stage_ms) total += ms;
  return total;
}

// The first result's ratio is its score against itself, 1.000, or "-" when its score is unusable.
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

// The first result has only a times column, and each later one adds a ratio column after its
// times, so `header` and `right` grow together.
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
  // ms_of picks one row's figure, a stage's time or the round total. Each ratio is against the
  // first result's figure for the same row.
  const auto add_row = [&](std::string_view name, auto ms_of) {
    std::vector<std::string> row = {std::string(name)};
    const double first_ms = ms_of(results.front());
    for (std::size_t index = 0; index < results.size(); ++index) {
      const double ms = ms_of(results[index]);
      row.push_back(Format("%.3f", ms));
      // These are ratios of time, so a value above 1 means slower, the reverse of the score ratio.
      if (index > 0) row.push_back(RatioText(Ratio(ms, first_ms)));
    }
    rows.push_back(row);
  };
  for (int stage = 0; stage < kRoundStageCount; ++stage) {
    add_row(StageName(static_cast<RoundStage>(stage)),
            [stage](const ComparedResult& result) { return result.stage_ms[stage]; });
  }
  add_row("round", [](const ComparedResult& result) { return RoundMs(result); });
  std::string text = TextTable(rows, right);
  if (results.size() > 1) {
    text += "(ms per round; ratio: time against the first result, above 1 is slower)\n";
  } else {
    text += "(ms per round)\n";
  }
  return text;
}

std::string VerdictLine(const ComparedResult& first, const ComparedResult& other,
                        const ScoreComparison& comparison) {
  // The difference is printed as a signed percent; for example, -0.06 becomes "-6.0 %".
  std::string line = other.label + " against " + first.label + ": " +
                     std::string(CompareVerdictText(comparison.verdict)) +
                     Format(", %+.1f %%", 100.0 * comparison.difference);
  if (comparison.rank_test) {
    // With the rank test, any verdict other than same means p fell below kRankTestSignificance,
    // which the text states as 0.01.
    const bool significant = comparison.verdict != CompareVerdict::kSame;
    line += Format(" (p = %.2g%s; Mann–Whitney U test over %zu runs against %zu)",
                   comparison.p_value, significant ? " < 0.01" : ", not below 0.01",
                   comparison.runs, comparison.first_runs);
  } else {
    const bool within = comparison.verdict == CompareVerdict::kSame;
    // Without the rank test, the line names the floor that was used and says so when the spread of
    // the runs set it.
    line += Format(
        " (%s the noise floor of %.1f %%%s; %zu run%s against %zu: "
        "with --runs 5 on both, a rank test gives a sound verdict)",
        within ? "within" : "beyond", 100.0 * comparison.noise_floor,
        comparison.floor_from_spread ? ", the spread of the runs" : "", comparison.runs,
        comparison.runs == 1 ? "" : "s", comparison.first_runs);
  }
  return line + "\n";
}

nlohmann::ordered_json OptionalNumber(std::optional<double> value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

nlohmann::ordered_json ComparisonObject(const ScoreComparison& comparison) {
  nlohmann::ordered_json json;
  json["verdict"] = CompareVerdictText(comparison.verdict);
  json["difference_percent"] = 100.0 * comparison.difference;
  json["runs"] = comparison.runs;
  json["first_runs"] = comparison.first_runs;
  json["method"] = comparison.rank_test ? "mann_whitney_u" : "noise_floor";
  // Fields of the method not used are null rather than left out, so every object has the same
  // keys.
  json["p_value"] =
      comparison.rank_test ? nlohmann::ordered_json(comparison.p_value) : nlohmann::ordered_json();
  json["significance"] = comparison.rank_test ? nlohmann::ordered_json(kRankTestSignificance)
                                              : nlohmann::ordered_json();
  json["noise_floor_percent"] = comparison.rank_test
                                    ? nlohmann::ordered_json()
                                    : nlohmann::ordered_json(100.0 * comparison.noise_floor);
  return json;
}

}  // namespace

// kSame and any value outside the listed cases fall through to "same within noise".
std::string_view CompareVerdictText(CompareVerdict verdict) {
  switch (verdict) {
    case CompareVerdict::kFaster:
      return "faster";
    case CompareVerdict::kSlower:
      return "slower";
    case CompareVerdict::kSame:
      break;
  }
  return "same within noise";
}

ScoreComparison CompareScores(const ComparedResult& first, const ComparedResult& other) {
  const std::vector<double> first_runs = RunScores(first);
  const std::vector<double> runs = RunScores(other);
  ScoreComparison comparison;
  comparison.runs = runs.size();
  comparison.first_runs = first_runs.size();
  // When either headline score is unusable, only the run counts are filled; the rest keeps the
  // struct's defaults.
  if (!Usable(first.score) || !Usable(other.score)) return comparison;
  // Example: scores of 100 and 94 give a difference of 94 / 100 - 1 = -0.06.
  comparison.difference = other.score / first.score - 1.0;

  // The rank test needs at least kRankTestMinRuns on each side; below that, the noise floor
  // decides.
  if (runs.size() >= kRankTestMinRuns && first_runs.size() >= kRankTestMinRuns) {
    const RankTestResult test = MannWhitneyU(runs, first_runs);
    comparison.rank_test = true;
    comparison.p_value = test.p_value;
    // A p at or above the threshold leaves the verdict at its default and still returns below, so
    // the noise floor is never consulted once the rank test ran.
    if (test.p_value < kRankTestSignificance) {
      // U counts the pairs in which this result's run beat the first's.
      const double half_of_pairs = static_cast<double>(runs.size() * first_runs.size()) / 2.0;
      comparison.verdict =
          test.u > half_of_pairs ? CompareVerdict::kFaster : CompareVerdict::kSlower;
    }
    return comparison;
  }

  // Example: with run spreads of 0.052 and 0.01 and a kNoiseFloor below 0.052, the floor becomes
  // 0.052. A difference of -0.06 is then slower, while -0.04 counts as the same.
  const double spread = std::max(RunSpread(runs), RunSpread(first_runs));
  comparison.floor_from_spread = spread > kNoiseFloor;
  comparison.noise_floor = std::max(spread, kNoiseFloor);
  // The test is strictly greater, so a difference exactly at the floor counts as the same.
  if (std::abs(comparison.difference) > comparison.noise_floor) {
    comparison.verdict =
        comparison.difference > 0.0 ? CompareVerdict::kFaster : CompareVerdict::kSlower;
  }
  return comparison;
}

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
    // An unusable score, or no usable score at all, draws an empty bar. Scores of 50 and 100 get
    // fractions of 0.5 and 1.0 of kBarWidth.
    const double fraction = best > 0.0 && Usable(result.score) ? result.score / best : 0.0;
    std::string line = PadRight(result.label, label_width) + kColumnGap +
                       HorizontalBar(fraction, kBarWidth) + kColumnGap +
                       PadLeft(ScoreText(result.score), score_width);
    // The first result is marked only when there is something to compare it with.
    if (index == 0 && results.size() > 1) line += "  (first)";
    chart += line + "\n";
  }
  return chart;
}

std::string ComparisonText(std::span<const ComparedResult> results) {
  // No results give an empty text, and verdict lines appear only with two or more results.
  if (results.empty()) return {};
  std::string text = ResultTable(results);
  text += "\n";
  text += StageTable(results);
  if (results.size() > 1) {
    text += "\n";
    for (std::size_t index = 1; index < results.size(); ++index) {
      text += VerdictLine(results.front(), results[index],
                          CompareScores(results.front(), results[index]));
    }
  }
  text += "\n";
  text += ScoreBars(results);
  return text;
}

std::string ComparisonJson(std::span<const ComparedResult> results) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Each object carries its own fields and its ratios to the first. From the second result on it
  // also carries the against_first verdict; the first's against_first is null.
  for (std::size_t index = 0; index < results.size(); ++index) {
    const ComparedResult& result = results[index];
    const ComparedResult& first = results.front();
    nlohmann::ordered_json json;
    json["label"] = result.label;
    json["cpu_model"] = result.cpu_model;
    json["threads"] = result.threads;
    json["version"] = result.version;
    json["zlib_version"] = result.zlib_version;
    json["score"] = result.score;
    json["score_text"] = ScoreText(result.score);
    // RunScores stands in the headline score when there are no run scores, so this list is never
    // empty.
    json["run_scores"] = RunScores(result);
    json["ratio"] = OptionalNumber(Ratio(result.score, first.score));
    json["health"] =
        result.health.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(result.health);
    nlohmann::ordered_json stages = nlohmann::ordered_json::object();
    nlohmann::ordered_json stage_ratios = nlohmann::ordered_json::object();
    for (int stage = 0; stage < kRoundStageCount; ++stage) {
      const std::string name(StageName(static_cast<RoundStage>(stage)));
      stages[name] = result.stage_ms[stage];
      stage_ratios[name] = OptionalNumber(Ratio(result.stage_ms[stage], first.stage_ms[stage]));
    }
    stages["round"] = RoundMs(result);
    // The round ratio compares the sums of the stage times, not an average of the stage ratios.
    stage_ratios["round"] = OptionalNumber(Ratio(RoundMs(result), RoundMs(first)));
    json["stage_ms"] = stages;
    json["stage_ratio"] = stage_ratios;
    json["against_first"] =
        index == 0 ? nlohmann::ordered_json() : ComparisonObject(CompareScores(first, result));
    list.push_back(json);
  }
  nlohmann::ordered_json json;
  json["results"] = list;
  // The JSON is indented by two spaces and ends with a newline, ready to print.
  return json.dump(2) + "\n";
}
