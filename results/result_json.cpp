/*
 * Builds the JSON texts a run leaves behind. RecordJson turns a ResultRecord into one object:
 * build and host facts, options, per-thread lists summed over the runs, the series score, one
 * object per run with its health and steadiness, then where-and-when, source and precision fields.
 * ResultJson prints it indented, optionally with a baseline comparison. HistoryLine prints the
 * same object, or an already written result text, as one compact line led by "saved_at".
 * ComparisonJson writes compared results, each measured against the first. Unmeasured or unknown
 * figures are written as JSON null rather than left out.
 */
#include "results/result_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bench/round.h"
#include "measure/round_times.h"
#include "measure/run_series.h"
#include "measure/run_texts.h"
#include "measure/statistics.h"
#include "measure/steadiness.h"
#include "results/result_fields.h"
#include "results/run_figures.h"
#include "results/sparkline.h"
#include "results/utc_time.h"
#include "results/where_and_when.h"

namespace {

using Json = nlohmann::ordered_json;

// Milliseconds to the microsecond: enough for a stage of a round, and stable
// to read.
double ToMicroseconds(double ms) { return std::round(ms * 1000.0) / 1000.0; }

// An empty optional becomes JSON null, so a figure that could not be measured stays in the object
// as null instead of disappearing.
Json Nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

// One key per round stage, named by StageName in stage order, holding the mean stage time already
// rounded to the microsecond by StageMicroseconds.
Json StageJson(const RunResult& result) {
  Json stages = Json::object();
  const std::array<double, kRoundStageCount> mean = StageMicroseconds(result);
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    stages[std::string(StageName(static_cast<RoundStage>(stage)))] = mean[stage];
  }
  return stages;
}

// Null when no clock range was sampled; otherwise the lowest, median and highest clock in MHz and
// the sample count behind them.
Json ClockJson(const std::optional<ClockRange>& clock) {
  if (!clock) return nullptr;
  return {{kMinField, clock->min_mhz},
          {kMedianField, clock->median_mhz},
          {kMaxField, clock->max_mhz},
          {kSamplesField, clock->samples}};
}

// The verdict word, its line, reasons and unchecked items, then three lists with one entry per
// thread; the loop runs over thread_cpu_share and indexes run.result.threads with the same index,
// so each share needs a matching thread.
Json HealthJson(const RunRecord& run) {
  const HealthFigures& figures = run.health;
  Json health;
  health[kVerdictField] = run.verdict.clean ? kClean : kDisturbed;
  health["line"] = VerdictLine(run.verdict);
  health[kReasonsField] = run.verdict.reasons;
  health[kUncheckedField] = run.verdict.unchecked;
  Json shares = Json::array();
  Json cpu = Json::array();
  Json wall = Json::array();
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    shares.push_back(Nullable(figures.thread_cpu_share[index]));
    const ThreadResult& thread = run.result.threads[index];
    // A negative cpu_ms is written as null; wall time has no such case and is always written.
    cpu.push_back(thread.cpu_ms >= 0.0 ? Json(ToMicroseconds(thread.cpu_ms)) : Json());
    wall.push_back(ToMicroseconds(thread.wall_ms));
  }
  health[kThreadCpuShareField] = shares;
  health[kThreadCpuMsField] = cpu;
  health[kThreadWallMsField] = wall;
  health[kOtherBusyField] = Nullable(figures.other_busy_cpus);
  health[kStealField] = Nullable(figures.steal_share);
  // Built straight from the optional's value rather than through Nullable, which would turn it
  // into a double.
  health[kThrottleField] = figures.throttle_events ? Json(*figures.throttle_events) : Json();
  health[kClockField] = ClockJson(figures.clock);
  health[kDriftField] = Nullable(figures.drift);
  return health;
}

// The per-thread lists of one run.
void AddThreadLists(const RunResult& result, Json& json) {
  Json seeds = Json::array();
  Json rounds = Json::array();
  Json elapsed = Json::array();
  Json scores = Json::array();
  for (const ThreadResult& thread : result.threads) {
    seeds.push_back(thread.seed);
    rounds.push_back(thread.rounds);
    elapsed.push_back(thread.elapsed_ms);
    // An interrupted thread's score is null, while its seed, rounds and elapsed time are still
    // kept, so all four lists keep one entry per thread.
    scores.push_back(thread.interrupted ? Json() : Json(thread.score));
  }
  json[kSeedsField] = seeds;
  json[kRoundsPerThreadField] = rounds;
  json[kElapsedPerThreadField] = elapsed;
  json[kScorePerThreadField] = scores;
}

// The round times of one run: their summary, every round, and the rate.
void AddRoundTimes(const RunResult& result, const RunFigures& figures, Json& json) {
  // The run's median, p5 and p95 round time, or null when the run has no summary.
  if (const std::optional<RoundTimeSummary>& summary = figures.round_ms) {
    json["round_ms"] = {{"median", ToMicroseconds(summary->median_ms)},
                        {"p5", ToMicroseconds(summary->p5_ms)},
                        {"p95", ToMicroseconds(summary->p95_ms)}};
  } else {
    json["round_ms"] = nullptr;
  }
  Json round_ms = Json::array();
  // A list of lists: every round time of each thread, in the order of result.threads.
  for (const ThreadResult& thread : result.threads) {
    Json times = Json::array();
    for (const double ms : thread.round_ms) times.push_back(ToMicroseconds(ms));
    round_ms.push_back(std::move(times));
  }
  json[kRoundMsPerThreadField] = round_ms;
  Json pinned = Json::array();
  for (const ThreadResult& thread : result.threads) {
    // A negative pinned_cpu is written as null.
    pinned.push_back(thread.pinned_cpu >= 0 ? Json(thread.pinned_cpu) : Json());
  }
  json[kPinnedCpuField] = pinned;
  Json rate_json = Json::array();
  for (const double rate : figures.slice_rates) {
    // Rates are rounded to three decimals, e.g. 12.34567 becomes 12.346; the sparkline is drawn
    // from the unrounded rates.
    rate_json.push_back(std::round(rate * 1000.0) / 1000.0);
  }
  json["rate_per_slice"] = rate_json;
  json["sparkline"] = Sparkline(figures.slice_rates, kSparklineStep);
}

// Null without a spread; inside it only the variation can be null.
Json SpreadJson(const std::optional<ScoreSpread>& spread) {
  if (!spread) return nullptr;
  return {{"median", spread->median},
          {"min", spread->min},
          {"max", spread->max},
          {"range_share", spread->range_share},
          {"variation", Nullable(spread->variation)},
          {"disagree", spread->disagree}};
}

// The effective speed, the steadiness and the precision of runs: fields
// added together, each written here and read back (those a comparison
// needs) by ReadJudgedFigures.
constexpr const char* kEffectiveSpeedField = "effective_speed";

// per_slice keeps one position per slice, null for a slice without a speed.
Json SpeedJson(const std::optional<SpeedSummary>& speed) {
  if (!speed) return nullptr;
  Json slices = Json::array();
  for (const std::optional<double>& slice : speed->slice_speeds) slices.push_back(Nullable(slice));
  return {{kMedianField, speed->median},
          {"lowest", speed->lowest},
          {"top", speed->top},
          {"slice_ms", ToMicroseconds(speed->slice_ms)},
          {"per_slice", slices}};
}

// The decimals travel beside the resolution rather than inside it, and are written only when a
// resolution exists.
Json ResolutionJson(const std::optional<ScoreResolution>& resolution, int32_t decimals) {
  if (!resolution) return nullptr;
  return {{"share", resolution->share},
          {"score_units", resolution->score_units},
          {"decimals", decimals}};
}

// Must follow HealthJson in RunJson: the notes go into the health object that call built, and
// assigning the health field afterwards would drop them.
void AddSteadinessFields(const RunRecord& run, const RunFigures& figures, Json& json) {
  const Steadiness& steadiness = run.health.steadiness;
  json[kEffectiveSpeedField] = SpeedJson(run.health.speed);
  Json warm_up = Json::array();
  Json drift = Json::array();
  Json dips = Json::array();
  for (std::size_t index = 0; index < steadiness.threads.size(); ++index) {
    const ThreadSteadiness& thread = steadiness.threads[index];
    warm_up.push_back(thread.warm_up_rounds);
    drift.push_back(Nullable(thread.drift));
    // Dips of all threads go into one flat list, each tagged with its thread's index; two dips on
    // thread 1 and one on thread 3 give three entries.
    for (const Dip& dip : thread.dips) {
      dips.push_back({{"thread", index},
                      {"from_ms", ToMicroseconds(dip.from_ms)},
                      {"duration_ms", ToMicroseconds(dip.duration_ms)},
                      {"fall", dip.fall},
                      {"cost_ms", ToMicroseconds(dip.cost_ms)}});
    }
  }
  json["warm_up_rounds"] = warm_up;
  json["steady_drift"] = drift;
  json["dips"] = dips;
  json["rate_from_times"] = figures.rate_from_times;
  json["score_from_times"] = figures.score_from_times;
  json["resolution"] = ResolutionJson(figures.resolution, figures.resolution_decimals);
  json[kHealthField]["notes"] = run.verdict.notes;
}

// Over the runs: the median of their median speeds and the lowest slice of
// any; the resolution of one run of the series; the scores from times.
void AddPrecisionFields(const ResultFigures& figures, Json& json) {
  // At the series level only the median and lowest speed; lowest_speed is dereferenced whenever
  // effective_speed is set, so the two must be present together.
  json[kEffectiveSpeedField] =
      figures.effective_speed
          ? Json{{kMedianField, *figures.effective_speed}, {"lowest", *figures.lowest_speed}}
          : Json();
  json["resolution"] = ResolutionJson(figures.resolution, figures.resolution_decimals);
  json["score_from_times"] = Nullable(figures.score_from_times);
  json["spread_from_times"] = SpreadJson(figures.spread_from_times);
}

// One run's object, `number` being its 1-based place in the series; score and score text are null
// for an interrupted run, errors null unless verification was on.
Json RunJson(const RunOptions& options, const RunRecord& run, const RunFigures& figures,
             std::size_t number) {
  const RunResult& result = run.result;
  Json json;
  json["run"] = number;
  json[kInterruptedField] = result.Interrupted();
  AddThreadLists(result, json);
  json["rounds"] = result.TotalRounds();
  json[kScoreField] = result.Interrupted() ? Json() : Json(result.TotalScore());
  json["score_text"] = result.Interrupted() ? Json() : Json(ScoreText(result.TotalScore()));
  json[kErrorsField] = options.verify ? Json(result.FailedRounds()) : Json();
  json[kStageMsField] = StageJson(result);
  AddRoundTimes(result, figures, json);
  json[kHealthField] = HealthJson(run);
  AddSteadinessFields(run, figures, json);
  return json;
}

// Over a series: the first run's seeds (the same in every run with --seed),
// each thread's rounds and elapsed time summed over the runs, and its median
// score over the finished runs.
void AddSeriesThreadLists(const SeriesResult& series, const ResultFigures& figures, bool scored,
                          Json& json) {
  // The thread count comes from the first run and every run is indexed with it, so each run needs
  // at least that many threads; with no runs all four lists are empty.
  const std::size_t threads = series.runs.empty() ? 0 : series.runs.front().result.threads.size();
  Json seeds = Json::array();
  Json rounds = Json::array();
  Json elapsed = Json::array();
  Json thread_scores = Json::array();
  for (std::size_t index = 0; index < threads; ++index) {
    seeds.push_back(series.runs.front().result.threads[index].seed);
    int64_t thread_rounds = 0;
    double thread_elapsed = 0.0;
    for (const RunRecord& run : series.runs) {
      const ThreadResult& thread = run.result.threads[index];
      thread_rounds += thread.rounds;
      thread_elapsed += thread.elapsed_ms;
    }
    rounds.push_back(thread_rounds);
    elapsed.push_back(thread_elapsed);
    // Per-thread medians only for a scored series, so figures.thread_scores then needs an entry
    // for every thread index.
    thread_scores.push_back(scored ? Nullable(figures.thread_scores[index]) : Json());
  }
  json[kSeedsField] = seeds;
  json[kRoundsPerThreadField] = rounds;
  json[kElapsedPerThreadField] = elapsed;
  json[kScorePerThreadField] = thread_scores;
}

// The per-core list: each CPU's score and the numbers of its runs in "runs".
Json PerCoreJson(const ResultRecord& record) {
  Json list = Json::array();
  const int32_t runs = record.options.runs;
  for (std::size_t index = 0; index < record.per_core.size(); ++index) {
    Json core;
    core[kCpuField] = record.per_core[index].cpu;
    core[kScoreField] = record.per_core[index].score;
    Json numbers = Json::array();
    // Runs are numbered as if each CPU's runs follow one another: with 3 runs per CPU, the CPU at
    // index 1 gets runs 4, 5 and 6.
    for (int32_t run = 0; run < runs; ++run) numbers.push_back(index * runs + run + 1);
    core[kRunsField] = numbers;
    list.push_back(core);
  }
  return list;
}

// Which program ran it.
void AddSourceField(const ResultRecord& record, Json& json) {
  // Any source other than the window is recorded as a command run.
  json[kSourceField] = record.source == RunSource::kWindow ? kWindowSource : kCommandSource;
}

// Fields are assigned in the order they should appear, since the ordered object keeps insertion
// order.
Json RecordJson(const ResultRecord& record) {
  const RunOptions& options = record.options;
  const SeriesResult& series = record.series;
  // Taken once and reused for the series' total rounds, failed rounds and mean stage times.
  const RunResult all = series.AllThreads();
  const ResultFigures& figures = record.Figures();
  const std::optional<ScoreSpread>& spread = figures.spread;
  // The series gets a score only when no run was interrupted and a spread exists; the score is
  // then the spread's median.
  const bool scored = !series.Interrupted() && spread.has_value();

  Json json;
  json[kProgramField] = kProgramName;
  json[kVersionField] = record.facts.version;
  json[kZlibVersionField] = record.facts.zlib_version;
  json[kCompilerField] = record.facts.compiler;
  json[kCpuModelField] = record.facts.cpu_model;
  json[kOnlineCpusField] = record.facts.online_cpus;
  // Architecture, hypervisor and emulated are written only when known or true, so a reader must
  // take their absence as unknown, or as not emulated.
  if (!record.platform.architecture.empty()) {
    json[kArchitectureField] = record.platform.architecture;
  }
  if (record.platform.hypervisor) json[kHypervisorField] = *record.platform.hypervisor;
  if (record.facts.emulated) json[kEmulatedField] = true;
  json[kThreadsField] = options.threads;
  json[kSecondsField] = options.seconds;
  json[kSeedField] = options.seed ? Json(*options.seed) : Json();
  AddSeriesThreadLists(series, figures, scored, json);
  json["rounds"] = all.TotalRounds();
  // The score as a number, and as the exact text the window would show.
  json[kScoreField] = scored ? Json(spread->median) : Json();
  json["score_text"] = scored ? Json(ScoreText(spread->median)) : Json();
  json[kVerifyField] = options.verify;
  json[kErrorsField] = options.verify ? Json(all.FailedRounds()) : Json();
  json[kStageMsField] = StageJson(all);
  json[kFormatField] = kResultFormat;
  json[kWorkloadField] = kRoundWorkload;
  json[kInterruptedField] = series.Interrupted();
  // The stopping signal's name, or null when stop_signal is 0.
  json[kSignalField] = series.stop_signal != 0 ? Json(SignalName(series.stop_signal)) : Json();
  json[kRunsRequestedField] = series.runs_requested;
  // A single word for the whole record, whereas each run's health field is a full object.
  json[kHealthField] = record.Clean() ? kClean : kDisturbed;
  json["spread"] = SpreadJson(spread);
  Json runs = Json::array();
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    runs.push_back(RunJson(options, series.runs[index], figures.runs[index], index + 1));
  }
  json[kRunsField] = runs;
  if (options.per_core) json[kPerCoreField] = PerCoreJson(record);
  AddWhereAndWhen(record, json);
  AddSourceField(record, json);
  AddPrecisionFields(figures, json);
  return json;
}

// The object with "saved_at" first and every other field after it.
std::string HistoryLineOf(const Json& result, std::time_t saved_at) {
  // Assigning saved_at first puts it first in the ordered object; a saved_at already in the result
  // is skipped, so the new time replaces it.
  Json line;
  line[kSavedAtField] = UtcText(saved_at);
  for (const auto& [key, value] : result.items()) {
    if (key != kSavedAtField) line[key] = value;
  }
  // dump() without indentation gives one line, ended by a newline, per history entry.
  return line.dump() + "\n";
}

// The verdict by the rules of results/verdict_rules.h: its judgement, the
// share a difference had to exceed and what set it, why it could not be
// given, and the warnings beside it.
void AddJudgementFields(const Verdict& verdict, Json& json) {
  // Verdict shares are fractions written as percents: a resolvable of 0.02 becomes 2.
  json["judgement"] = JudgementText(verdict.judgement);
  json["resolvable_percent"] = 100.0 * verdict.resolvable;
  json["resolvable_by"] = verdict.resolvable_by;
  json["why"] = verdict.why.empty() ? Json() : Json(verdict.why);
  json["warnings"] = verdict.warnings;
}

Json OptionalNumber(std::optional<double> value) { return value ? Json(*value) : Json(); }

// The method decides which figures are filled: p_value and significance only with the rank test,
// the noise floor only without it, the others null.
Json ComparisonObject(const ResultComparison& comparison) {
  const Verdict& verdict = comparison.verdict;
  Json json;
  json["verdict"] = VerdictWord(verdict.judgement);
  json["difference_percent"] = 100.0 * verdict.difference;
  json["runs"] = comparison.runs;
  json["first_runs"] = comparison.first_runs;
  json["method"] = comparison.rank_test ? "mann_whitney_u" : "noise_floor";
  json["p_value"] = comparison.rank_test ? Json(comparison.p_value) : Json();
  json["significance"] = comparison.rank_test ? Json(kRankSignificance) : Json();
  json["noise_floor_percent"] = comparison.rank_test ? Json() : Json(100.0 * verdict.resolvable);
  AddJudgementFields(verdict, json);
  return json;
}

// Each result is measured against the first: ratios of score and stage times, and a full
// comparison for every result but the first, whose against_first is null.
Json ComparisonListJson(std::span<const ComparedResult> results) {
  Json list = Json::array();
  for (std::size_t index = 0; index < results.size(); ++index) {
    const ComparedResult& result = results[index];
    const ComparedResult& first = results.front();
    Json json;
    json["label"] = result.label;
    json["cpu_model"] = result.cpu_model;
    json["threads"] = result.threads;
    json["version"] = result.version;
    json["zlib_version"] = result.zlib_version;
    json["score"] = result.score;
    json["score_text"] = ScoreText(result.score);
    json["run_scores"] = RunScores(result);
    json["ratio"] = OptionalNumber(Ratio(result.score, first.score));
    json["health"] = result.health.empty() ? Json() : Json(result.health);
    Json stages = Json::object();
    Json stage_ratios = Json::object();
    for (int stage = 0; stage < kRoundStageCount; ++stage) {
      const std::string name(StageName(static_cast<RoundStage>(stage)));
      stages[name] = result.stage_ms[stage];
      stage_ratios[name] = OptionalNumber(Ratio(result.stage_ms[stage], first.stage_ms[stage]));
    }
    // The whole round's time is added beside the named stages, with its own ratio to the first
    // result.
    stages["round"] = RoundMs(result);
    stage_ratios["round"] = OptionalNumber(Ratio(RoundMs(result), RoundMs(first)));
    json["stage_ms"] = stages;
    json["stage_ratio"] = stage_ratios;
    json["against_first"] = index == 0 ? Json() : ComparisonObject(CompareResults(first, result));
    list.push_back(json);
  }
  Json json;
  json["results"] = list;
  return json;
}

}  // namespace

// Each mean stage time is rounded to the microsecond, e.g. 1.2345678 ms becomes 1.235.
std::array<double, kRoundStageCount> StageMicroseconds(const RunResult& result) {
  std::array<double, kRoundStageCount> stages = result.MeanStageMs();
  for (double& ms : stages) ms = ToMicroseconds(ms);
  return stages;
}

// Indented by two spaces with a trailing newline; the baseline comparison is added only when there
// are results to compare with.
std::string ResultJson(const ResultRecord& record,
                       std::span<const ComparedResult> baseline_comparison) {
  Json json = RecordJson(record);
  if (!baseline_comparison.empty()) {
    json["baseline_comparison"] = ComparisonListJson(baseline_comparison);
  }
  return json.dump(2) + "\n";
}

std::string HistoryLine(const ResultRecord& record, std::time_t saved_at) {
  return HistoryLineOf(RecordJson(record), saved_at);
}

std::string HistoryLine(std::string_view result_json, std::time_t saved_at) {
  // Parsed without exceptions: text that is not valid JSON, or JSON that is not an object, gives
  // an empty string instead of a line.
  const Json result = Json::parse(result_json, nullptr, /*allow_exceptions=*/false);
  if (!result.is_object()) return {};
  return HistoryLineOf(result, saved_at);
}

std::string ComparisonJson(std::span<const ComparedResult> results) {
  return ComparisonListJson(results).dump(2) + "\n";
}
