#include "results/result_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bench/round.h"
#include "measure/round_times.h"
#include "measure/statistics.h"
#include "measure/steadiness.h"
#include "results/plural.h"
#include "results/sparkline.h"

namespace {

using Json = nlohmann::ordered_json;

// The fields that are both written and read back.
constexpr const char* kProgramField = "program";
constexpr const char* kProgramName = "zorvandi-bench";
constexpr const char* kFormatField = "format";
constexpr const char* kWorkloadField = "workload";
constexpr const char* kVersionField = "version";
constexpr const char* kZlibVersionField = "zlib_version";
constexpr const char* kCpuModelField = "cpu_model";
constexpr const char* kThreadsField = "threads";
constexpr const char* kSecondsField = "seconds";
constexpr const char* kSeedField = "seed";
constexpr const char* kVerifyField = "verify";
constexpr const char* kScoreField = "score";
constexpr const char* kStageMsField = "stage_ms";
constexpr const char* kInterruptedField = "interrupted";
constexpr const char* kHealthField = "health";
constexpr const char* kVerdictField = "verdict";
constexpr const char* kRunsField = "runs";
constexpr const char* kPerCoreField = "per_core";
constexpr const char* kSavedAtField = "saved_at";

constexpr const char* kClean = "clean";
constexpr const char* kDisturbed = "disturbed";

// Milliseconds to the microsecond: enough for a stage of a round, and stable
// to read.
double ToMicroseconds(double ms) { return std::round(ms * 1000.0) / 1000.0; }

Json Nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

std::array<double, kRoundStageCount> StageMicroseconds(const RunResult& result) {
  std::array<double, kRoundStageCount> stages = result.MeanStageMs();
  for (double& ms : stages) ms = ToMicroseconds(ms);
  return stages;
}

Json StageJson(const RunResult& result) {
  Json stages = Json::object();
  const std::array<double, kRoundStageCount> mean = StageMicroseconds(result);
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    stages[std::string(StageName(static_cast<RoundStage>(stage)))] = mean[stage];
  }
  return stages;
}

Json ClockJson(const std::optional<ClockRange>& clock) {
  if (!clock) return nullptr;
  return {{"min", clock->min_mhz},
          {"median", clock->median_mhz},
          {"max", clock->max_mhz},
          {"samples", clock->samples}};
}

Json HealthJson(const RunRecord& run) {
  const HealthFigures& figures = run.health;
  Json health;
  health[kVerdictField] = run.verdict.clean ? kClean : kDisturbed;
  health["line"] = VerdictLine(run.verdict);
  health["reasons"] = run.verdict.reasons;
  health["unchecked"] = run.verdict.unchecked;
  Json shares = Json::array();
  Json cpu = Json::array();
  Json wall = Json::array();
  for (std::size_t index = 0; index < figures.thread_cpu_share.size(); ++index) {
    shares.push_back(Nullable(figures.thread_cpu_share[index]));
    const ThreadResult& thread = run.result.threads[index];
    cpu.push_back(thread.cpu_ms >= 0.0 ? Json(ToMicroseconds(thread.cpu_ms)) : Json());
    wall.push_back(ToMicroseconds(thread.wall_ms));
  }
  health["thread_cpu_share"] = shares;
  health["thread_cpu_ms"] = cpu;
  health["thread_wall_ms"] = wall;
  health["other_busy_cpus"] = Nullable(figures.other_busy_cpus);
  health["steal_share"] = Nullable(figures.steal_share);
  health["throttle_events"] = figures.throttle_events ? Json(*figures.throttle_events) : Json();
  health["clock_mhz"] = ClockJson(figures.clock);
  health["drift"] = Nullable(figures.drift);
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
    scores.push_back(thread.interrupted ? Json() : Json(thread.score));
  }
  json["seeds"] = seeds;
  json["rounds_per_thread"] = rounds;
  json["elapsed_ms_per_thread"] = elapsed;
  json["score_per_thread"] = scores;
}

// The round times of one run: their summary, every round, and the rate.
void AddRoundTimes(const RunResult& result, Json& json) {
  if (const auto summary = SummariseRoundTimes(RoundTimesOf(result))) {
    json["round_ms"] = {{"median", ToMicroseconds(summary->median_ms)},
                        {"p5", ToMicroseconds(summary->p5_ms)},
                        {"p95", ToMicroseconds(summary->p95_ms)}};
  } else {
    json["round_ms"] = nullptr;
  }
  Json round_ms = Json::array();
  for (const ThreadResult& thread : result.threads) {
    Json times = Json::array();
    for (const double ms : thread.round_ms) times.push_back(ToMicroseconds(ms));
    round_ms.push_back(std::move(times));
  }
  json["round_ms_per_thread"] = round_ms;
  Json pinned = Json::array();
  for (const ThreadResult& thread : result.threads) {
    pinned.push_back(thread.pinned_cpu >= 0 ? Json(thread.pinned_cpu) : Json());
  }
  json["pinned_cpu_per_thread"] = pinned;
  const std::vector<double> rates = SliceRates(RoundTimesOf(result), kSparklineSlices);
  Json rate_json = Json::array();
  for (const double rate : rates) rate_json.push_back(std::round(rate * 1000.0) / 1000.0);
  json["rate_per_slice"] = rate_json;
  json["sparkline"] = Sparkline(rates, kSparklineStep);
}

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
constexpr const char* kMedianField = "median";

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

Json ResolutionJson(int64_t rounds, int32_t seconds) {
  const std::optional<ScoreResolution> resolution = Resolution(rounds, seconds);
  if (!resolution) return nullptr;
  return {{"share", resolution->share},
          {"score_units", resolution->score_units},
          {"decimals", ResolutionDecimals(*resolution)}};
}

void AddSteadinessFields(const RunOptions& options, const RunRecord& run, Json& json) {
  const Steadiness& steadiness = run.health.steadiness;
  json[kEffectiveSpeedField] = SpeedJson(run.health.speed);
  Json warm_up = Json::array();
  Json drift = Json::array();
  Json dips = Json::array();
  for (std::size_t index = 0; index < steadiness.threads.size(); ++index) {
    const ThreadSteadiness& thread = steadiness.threads[index];
    warm_up.push_back(thread.warm_up_rounds);
    drift.push_back(Nullable(thread.drift));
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
  const RoundTimes times = RoundTimesOf(run.result);
  json["rate_from_times"] = RateFromTimes(times);
  json["score_from_times"] = ScoreFromTimes(times);
  json["resolution"] = ResolutionJson(run.result.TotalRounds(), options.seconds);
  json[kHealthField]["notes"] = run.verdict.notes;
}

// Over the runs: the median of their median speeds and the lowest slice of
// any; the resolution of one run of the series; the scores from times.
void AddPrecisionFields(const ResultRecord& record, Json& json) {
  const SeriesResult& series = record.series;
  std::vector<double> medians;
  std::optional<double> lowest;
  std::vector<double> from_times;
  for (const RunRecord& run : series.runs) {
    if (run.health.speed) {
      medians.push_back(run.health.speed->median);
      lowest = std::min(lowest.value_or(run.health.speed->lowest), run.health.speed->lowest);
    }
    if (!run.result.Interrupted()) from_times.push_back(ScoreFromTimes(RoundTimesOf(run.result)));
  }
  json[kEffectiveSpeedField] =
      medians.empty() ? Json()
                      : Json{{kMedianField, PercentileOf(medians, 50.0)}, {"lowest", *lowest}};
  const int64_t runs = std::max<int64_t>(static_cast<int64_t>(series.runs.size()), 1);
  json["resolution"] =
      ResolutionJson(series.AllThreads().TotalRounds() / runs, record.options.seconds);
  json["score_from_times"] = Nullable(Percentile(from_times, 50.0));
  json["spread_from_times"] = SpreadJson(SpreadOf(from_times));
}

Json RunJson(const RunOptions& options, const RunRecord& run, std::size_t number) {
  const RunResult& result = run.result;
  Json json;
  json["run"] = number;
  json[kInterruptedField] = result.Interrupted();
  AddThreadLists(result, json);
  json["rounds"] = result.TotalRounds();
  json[kScoreField] = result.Interrupted() ? Json() : Json(result.TotalScore());
  json["score_text"] = result.Interrupted() ? Json() : Json(ScoreText(result.TotalScore()));
  json["errors"] = options.verify ? Json(result.FailedRounds()) : Json();
  json[kStageMsField] = StageJson(result);
  AddRoundTimes(result, json);
  json[kHealthField] = HealthJson(run);
  AddSteadinessFields(options, run, json);
  return json;
}

// Over a series: the first run's seeds (the same in every run with --seed),
// each thread's rounds and elapsed time summed over the runs, and its median
// score over the finished runs.
void AddSeriesThreadLists(const SeriesResult& series, bool scored, Json& json) {
  const std::size_t threads = series.runs.empty() ? 0 : series.runs.front().result.threads.size();
  Json seeds = Json::array();
  Json rounds = Json::array();
  Json elapsed = Json::array();
  Json thread_scores = Json::array();
  for (std::size_t index = 0; index < threads; ++index) {
    seeds.push_back(series.runs.front().result.threads[index].seed);
    int64_t thread_rounds = 0;
    double thread_elapsed = 0.0;
    std::vector<double> finished;
    for (const RunRecord& run : series.runs) {
      const ThreadResult& thread = run.result.threads[index];
      thread_rounds += thread.rounds;
      thread_elapsed += thread.elapsed_ms;
      if (!run.result.Interrupted()) finished.push_back(thread.score);
    }
    rounds.push_back(thread_rounds);
    elapsed.push_back(thread_elapsed);
    thread_scores.push_back(scored ? Nullable(Percentile(finished, 50.0)) : Json());
  }
  json["seeds"] = seeds;
  json["rounds_per_thread"] = rounds;
  json["elapsed_ms_per_thread"] = elapsed;
  json["score_per_thread"] = thread_scores;
}

// The per-core list: each CPU's score and the numbers of its runs in "runs".
Json PerCoreJson(const ResultRecord& record) {
  Json list = Json::array();
  const int32_t runs = record.options.runs;
  for (std::size_t index = 0; index < record.per_core.size(); ++index) {
    Json core;
    core["cpu"] = record.per_core[index].cpu;
    core[kScoreField] = record.per_core[index].score;
    Json numbers = Json::array();
    for (int32_t run = 0; run < runs; ++run) numbers.push_back(index * runs + run + 1);
    core[kRunsField] = numbers;
    list.push_back(core);
  }
  return list;
}

Json RecordJson(const ResultRecord& record) {
  const RunOptions& options = record.options;
  const SeriesResult& series = record.series;
  const RunResult all = series.AllThreads();
  const std::optional<ScoreSpread> spread = SpreadOf(series.Scores());
  const bool scored = !series.Interrupted() && spread.has_value();

  Json json;
  json[kProgramField] = kProgramName;
  json[kVersionField] = record.facts.version;
  json[kZlibVersionField] = record.facts.zlib_version;
  json["compiler"] = record.facts.compiler;
  json[kCpuModelField] = record.facts.cpu_model;
  json["online_cpus"] = record.facts.online_cpus;
  json[kThreadsField] = options.threads;
  json[kSecondsField] = options.seconds;
  json[kSeedField] = options.seed ? Json(*options.seed) : Json();
  AddSeriesThreadLists(series, scored, json);
  json["rounds"] = all.TotalRounds();
  // The score as a number, and as the exact text the window would show.
  json[kScoreField] = scored ? Json(spread->median) : Json();
  json["score_text"] = scored ? Json(ScoreText(spread->median)) : Json();
  json[kVerifyField] = options.verify;
  json["errors"] = options.verify ? Json(all.FailedRounds()) : Json();
  json[kStageMsField] = StageJson(all);
  json[kFormatField] = kResultFormat;
  json[kWorkloadField] = kRoundWorkload;
  json[kInterruptedField] = series.Interrupted();
  json["signal"] = series.Interrupted() ? Json(SignalName(series.stop_signal)) : Json();
  json["runs_requested"] = series.runs_requested;
  json[kHealthField] = record.Clean() ? kClean : kDisturbed;
  json["spread"] = SpreadJson(spread);
  Json runs = Json::array();
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    runs.push_back(RunJson(options, series.runs[index], index + 1));
  }
  json[kRunsField] = runs;
  if (options.per_core) json[kPerCoreField] = PerCoreJson(record);
  AddPrecisionFields(record, json);
  return json;
}

std::string SavedAtText(std::time_t saved_at) {
  std::tm utc{};
  gmtime_r(&saved_at, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return date;
}

// The object with "saved_at" first and every other field after it.
std::string HistoryLineOf(const Json& result, std::time_t saved_at) {
  Json line;
  line[kSavedAtField] = SavedAtText(saved_at);
  for (const auto& [key, value] : result.items()) {
    if (key != kSavedAtField) line[key] = value;
  }
  return line.dump() + "\n";
}

// The verdict by the rules of results/verdict_rules.h: its judgement, the
// share a difference had to exceed and what set it, why it could not be
// given, and the warnings beside it.
void AddJudgementFields(const Verdict& verdict, Json& json) {
  json["judgement"] = JudgementText(verdict.judgement);
  json["resolvable_percent"] = 100.0 * verdict.resolvable;
  json["resolvable_by"] = verdict.resolvable_by;
  json["why"] = verdict.why.empty() ? Json() : Json(verdict.why);
  json["warnings"] = verdict.warnings;
}

Json OptionalNumber(std::optional<double> value) { return value ? Json(*value) : Json(); }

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

// The options of a run, in the words of the report's head line.
std::string OptionsText(const nlohmann::json& result) {
  std::string text;
  const auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
  };
  if (result.contains(kThreadsField) && result[kThreadsField].is_number_integer()) {
    add(Plural(result[kThreadsField].get<int64_t>(), "thread"));
  }
  if (result.contains(kSecondsField) && result[kSecondsField].is_number_integer()) {
    add(std::to_string(result[kSecondsField].get<int64_t>()) + " s");
  }
  if (result.contains(kPerCoreField) && result[kPerCoreField].is_array()) {
    // Its runs went one after the other to each CPU.
    add("per core, " + Plural(static_cast<int64_t>(result[kPerCoreField].size()), "CPU"));
  } else if (result.contains(kRunsField) && result[kRunsField].is_array() &&
             result[kRunsField].size() > 1) {
    add(Plural(static_cast<int64_t>(result[kRunsField].size()), "run"));
  }
  if (result.contains(kSeedField) && result[kSeedField].is_number_integer()) {
    add("seed " + std::to_string(result[kSeedField].get<int64_t>()));
  }
  if (result.contains(kVerifyField) && result[kVerifyField].is_boolean() &&
      result[kVerifyField].get<bool>()) {
    add("verify");
  }
  return text;
}

// The health verdict: a text, or an object with a "verdict" text.
std::string HealthText(const nlohmann::json& result) {
  if (!result.contains(kHealthField)) return {};
  const nlohmann::json& health = result[kHealthField];
  if (health.is_string()) return health.get<std::string>();
  if (health.is_object() && health.contains(kVerdictField) && health[kVerdictField].is_string()) {
    return health[kVerdictField].get<std::string>();
  }
  return {};
}

bool IsText(const nlohmann::json& json, const char* key) {
  return json.contains(key) && json[key].is_string();
}

}  // namespace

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
  const Json result = Json::parse(result_json, nullptr, /*allow_exceptions=*/false);
  if (!result.is_object()) return {};
  return HistoryLineOf(result, saved_at);
}

namespace {

// The disturbed runs' reasons, "; " between, as the verdict rules quote them.
void AddReason(std::string& reasons, const std::string& reason) {
  if (reasons.find(reason) != std::string::npos) return;
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// What the verdict rules need beside the score, from the record.
void JudgedFiguresOf(const ResultRecord& record, ComparedResult& result) {
  result.seconds = record.options.seconds;
  result.per_core = record.options.per_core;
  result.rounds = record.series.AllThreads().TotalRounds();
  std::vector<double> medians;
  for (const RunRecord& run : record.series.runs) {
    for (const std::string& reason : run.verdict.reasons) AddReason(result.health_reason, reason);
    if (run.health.speed) medians.push_back(run.health.speed->median);
  }
  if (!medians.empty()) result.effective_speed = PercentileOf(medians, 50.0);
}

}  // namespace

ComparedResult ComparedOf(const ResultRecord& record, std::string label) {
  ComparedResult result;
  result.label = std::move(label);
  result.cpu_model = record.facts.cpu_model;
  result.threads = record.options.threads;
  result.version = record.facts.version;
  result.zlib_version = record.facts.zlib_version;
  result.run_scores = record.series.Scores();
  result.score = record.Score().value_or(0.0);
  result.stage_ms = StageMicroseconds(record.series.AllThreads());
  result.health = record.Clean() ? kClean : kDisturbed;
  JudgedFiguresOf(record, result);
  return result;
}

namespace {

std::string SchemaError(const std::string& field, const char* kind) {
  return "not of the zorvandi-bench result schema: \"" + field + "\" is not " + kind;
}

// Why `json` is not a result this program can compare with: not ours, of a
// newer format or of another workload; empty when it is one.
std::string IdentityError(const nlohmann::json& json) {
  if (!json.is_object() || !IsText(json, kProgramField) || json[kProgramField] != kProgramName) {
    return "not a zorvandi-bench result (no \"program\": \"zorvandi-bench\")";
  }
  if (!json.contains(kFormatField) || !json[kFormatField].is_number_integer() ||
      json[kFormatField].get<int64_t>() < 1) {
    return SchemaError(kFormatField, "a format number");
  }
  if (const int64_t format = json[kFormatField].get<int64_t>(); format > kResultFormat) {
    return "of result format " + std::to_string(format) + ", newer than the format " +
           std::to_string(kResultFormat) + " this zorvandi-bench reads";
  }
  if (!IsText(json, kWorkloadField)) return SchemaError(kWorkloadField, "a text");
  if (const std::string workload = json[kWorkloadField]; workload != kRoundWorkload) {
    return "of another workload (\"" + workload + "\", this program's is \"" + kRoundWorkload +
           "\"): its rounds did other work, so the scores do not compare";
  }
  return {};
}

// What the verdict rules need beside the score, where the result holds it:
// older results lack the effective speed and the reasons.
void ReadJudgedFigures(const nlohmann::json& json, ComparedResult& result) {
  if (json.contains(kSecondsField) && json[kSecondsField].is_number_integer()) {
    result.seconds = json[kSecondsField].get<int32_t>();
  }
  result.per_core = json.contains(kPerCoreField) && json[kPerCoreField].is_array();
  if (json.contains("rounds") && json["rounds"].is_number_integer()) {
    result.rounds = json["rounds"].get<int64_t>();
  }
  if (json.contains(kEffectiveSpeedField) && json[kEffectiveSpeedField].is_object() &&
      json[kEffectiveSpeedField].contains(kMedianField) &&
      json[kEffectiveSpeedField][kMedianField].is_number()) {
    result.effective_speed = json[kEffectiveSpeedField][kMedianField].get<double>();
  }
  for (const nlohmann::json& run : json[kRunsField]) {
    if (!run.contains(kHealthField) || !run[kHealthField].is_object()) continue;
    const nlohmann::json& health = run[kHealthField];
    if (!health.contains("reasons") || !health["reasons"].is_array()) continue;
    for (const nlohmann::json& reason : health["reasons"]) {
      if (reason.is_string()) AddReason(result.health_reason, reason.get<std::string>());
    }
  }
}

// The figures of a result that IdentityError accepted, or why they cannot
// be read.
std::string ReadFigures(const nlohmann::json& json, ComparedResult& result) {
  for (const char* field : {kCpuModelField, kVersionField, kZlibVersionField, kHealthField}) {
    if (!IsText(json, field)) return SchemaError(field, "a text");
  }
  if (!json.contains(kThreadsField) || !json[kThreadsField].is_number_integer()) {
    return SchemaError(kThreadsField, "a whole number");
  }
  if (!json.contains(kStageMsField) || !json[kStageMsField].is_object()) {
    return SchemaError(kStageMsField, "an object");
  }
  for (int stage = 0; stage < kRoundStageCount; ++stage) {
    const std::string name(StageName(static_cast<RoundStage>(stage)));
    const nlohmann::json& stages = json[kStageMsField];
    if (!stages.contains(name) || !stages[name].is_number()) {
      return SchemaError(std::string(kStageMsField) + "." + name, "a number");
    }
    result.stage_ms[static_cast<std::size_t>(stage)] = stages[name].get<double>();
  }
  if (!json.contains(kRunsField) || !json[kRunsField].is_array()) {
    return SchemaError(kRunsField, "a list");
  }
  if (!json.contains(kScoreField) ||
      !(json[kScoreField].is_number() || json[kScoreField].is_null())) {
    return SchemaError(kScoreField, "a number or null");
  }
  const bool interrupted = json.contains(kInterruptedField) &&
                           json[kInterruptedField].is_boolean() &&
                           json[kInterruptedField].get<bool>();
  if (interrupted || json[kScoreField].is_null()) {
    return "an interrupted run, which claims no score";
  }
  for (std::size_t index = 0; index < json[kRunsField].size(); ++index) {
    const nlohmann::json& run = json[kRunsField][index];
    if (!run.is_object() || !run.contains(kScoreField) || !run[kScoreField].is_number()) {
      return SchemaError(std::string(kRunsField) + "[" + std::to_string(index) + "]." + kScoreField,
                         "a number");
    }
    result.run_scores.push_back(run[kScoreField].get<double>());
  }
  result.cpu_model = json[kCpuModelField];
  result.version = json[kVersionField];
  result.zlib_version = json[kZlibVersionField];
  result.health = json[kHealthField];
  result.threads = json[kThreadsField].get<int32_t>();
  result.score = json[kScoreField].get<double>();
  ReadJudgedFigures(json, result);
  return {};
}

}  // namespace

LoadedResult ParseResult(std::string_view text, std::string label) {
  LoadedResult loaded;
  loaded.result.label = std::move(label);
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    loaded.error = "not JSON";
  } else if (loaded.error = IdentityError(json); loaded.error.empty()) {
    loaded.error = ReadFigures(json, loaded.result);
  }
  return loaded;
}

std::optional<HistoryEntry> ParseHistoryEntry(std::string_view line) {
  const nlohmann::json result = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!result.is_object()) return std::nullopt;
  HistoryEntry entry;
  entry.line = std::string(line);
  if (result.contains(kSavedAtField) && result[kSavedAtField].is_string()) {
    entry.saved_at = result[kSavedAtField].get<std::string>();
  }
  if (result.contains(kScoreField) && result[kScoreField].is_number()) {
    entry.score = result[kScoreField].get<double>();
  }
  entry.options = OptionsText(result);
  entry.health = HealthText(result);
  return entry;
}

std::string ComparisonJson(std::span<const ComparedResult> results) {
  return ComparisonListJson(results).dump(2) + "\n";
}
