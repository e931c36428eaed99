#include "results/result_json.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <csignal>
#include <ctime>
#include <limits>
#include <type_traits>
#include <vector>

#include "bench/round.h"
#include "measure/round_times.h"
#include "measure/run_series.h"
#include "measure/statistics.h"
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

// Fields the full record's reader (ParseResultRecord) reads back as well.
constexpr const char* kCompilerField = "compiler";
constexpr const char* kOnlineCpusField = "online_cpus";
constexpr const char* kRunsRequestedField = "runs_requested";
constexpr const char* kSignalField = "signal";
constexpr const char* kSeedsField = "seeds";
constexpr const char* kRoundsPerThreadField = "rounds_per_thread";
constexpr const char* kElapsedPerThreadField = "elapsed_ms_per_thread";
constexpr const char* kScorePerThreadField = "score_per_thread";
constexpr const char* kErrorsField = "errors";
constexpr const char* kRoundMsPerThreadField = "round_ms_per_thread";
constexpr const char* kPinnedCpuField = "pinned_cpu_per_thread";
constexpr const char* kReasonsField = "reasons";
constexpr const char* kUncheckedField = "unchecked";
constexpr const char* kThreadCpuShareField = "thread_cpu_share";
constexpr const char* kThreadCpuMsField = "thread_cpu_ms";
constexpr const char* kThreadWallMsField = "thread_wall_ms";
constexpr const char* kOtherBusyField = "other_busy_cpus";
constexpr const char* kStealField = "steal_share";
constexpr const char* kThrottleField = "throttle_events";
constexpr const char* kClockField = "clock_mhz";
constexpr const char* kDriftField = "drift";
constexpr const char* kCpuField = "cpu";
constexpr const char* kMinField = "min";
constexpr const char* kMedianField = "median";
constexpr const char* kMaxField = "max";
constexpr const char* kSamplesField = "samples";
constexpr const char* kSourceField = "source";
constexpr const char* kHostField = "host";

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
  return {{kMinField, clock->min_mhz},
          {kMedianField, clock->median_mhz},
          {kMaxField, clock->max_mhz},
          {kSamplesField, clock->samples}};
}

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
    cpu.push_back(thread.cpu_ms >= 0.0 ? Json(ToMicroseconds(thread.cpu_ms)) : Json());
    wall.push_back(ToMicroseconds(thread.wall_ms));
  }
  health[kThreadCpuShareField] = shares;
  health[kThreadCpuMsField] = cpu;
  health[kThreadWallMsField] = wall;
  health[kOtherBusyField] = Nullable(figures.other_busy_cpus);
  health[kStealField] = Nullable(figures.steal_share);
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
    scores.push_back(thread.interrupted ? Json() : Json(thread.score));
  }
  json[kSeedsField] = seeds;
  json[kRoundsPerThreadField] = rounds;
  json[kElapsedPerThreadField] = elapsed;
  json[kScorePerThreadField] = scores;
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
  json[kRoundMsPerThreadField] = round_ms;
  Json pinned = Json::array();
  for (const ThreadResult& thread : result.threads) {
    pinned.push_back(thread.pinned_cpu >= 0 ? Json(thread.pinned_cpu) : Json());
  }
  json[kPinnedCpuField] = pinned;
  const std::vector<double> rates = SliceRates(RoundTimesOf(result), kSparklineSlices);
  Json rate_json = Json::array();
  for (const double rate : rates) rate_json.push_back(std::round(rate * 1000.0) / 1000.0);
  json["rate_per_slice"] = rate_json;
  json["sparkline"] = Sparkline(rates, kSparklineStep);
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
  json[kErrorsField] = options.verify ? Json(result.FailedRounds()) : Json();
  json[kStageMsField] = StageJson(result);
  AddRoundTimes(result, json);
  json[kHealthField] = HealthJson(run);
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
  json[kSeedsField] = seeds;
  json[kRoundsPerThreadField] = rounds;
  json[kElapsedPerThreadField] = elapsed;
  json[kScorePerThreadField] = thread_scores;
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

// The per-core list: each CPU's score and the numbers of its runs in "runs".
Json PerCoreJson(const ResultRecord& record) {
  Json list = Json::array();
  const int32_t runs = record.options.runs;
  for (std::size_t index = 0; index < record.per_core.size(); ++index) {
    Json core;
    core[kCpuField] = record.per_core[index].cpu;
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
  json[kCompilerField] = record.facts.compiler;
  json[kCpuModelField] = record.facts.cpu_model;
  json[kOnlineCpusField] = record.facts.online_cpus;
  json[kThreadsField] = options.threads;
  json[kSecondsField] = options.seconds;
  json[kSeedField] = options.seed ? Json(*options.seed) : Json();
  AddSeriesThreadLists(series, scored, json);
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
  json[kSignalField] = series.Interrupted() ? Json(SignalName(series.stop_signal)) : Json();
  json[kRunsRequestedField] = series.runs_requested;
  json[kHealthField] = record.Clean() ? kClean : kDisturbed;
  json["spread"] = SpreadJson(spread);
  Json runs = Json::array();
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    runs.push_back(RunJson(options, series.runs[index], index + 1));
  }
  json[kRunsField] = runs;
  if (options.per_core) json[kPerCoreField] = PerCoreJson(record);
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

Json OptionalNumber(std::optional<double> value) { return value ? Json(*value) : Json(); }

Json ComparisonObject(const ScoreComparison& comparison) {
  Json json;
  json["verdict"] = CompareVerdictText(comparison.verdict);
  json["difference_percent"] = 100.0 * comparison.difference;
  json["runs"] = comparison.runs;
  json["first_runs"] = comparison.first_runs;
  json["method"] = comparison.rank_test ? "mann_whitney_u" : "noise_floor";
  json["p_value"] = comparison.rank_test ? Json(comparison.p_value) : Json();
  json["significance"] = comparison.rank_test ? Json(kRankTestSignificance) : Json();
  json["noise_floor_percent"] =
      comparison.rank_test ? Json() : Json(100.0 * comparison.noise_floor);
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
    json["against_first"] = index == 0 ? Json() : ComparisonObject(CompareScores(first, result));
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

// The full record's reader: each field read by its writer's name, each
// wrong field named in one line.
namespace {

// A field's value, or why it is not one of the kind asked for.
class RecordReader {
 public:
  const std::string& error() const { return error_; }

  bool Fail(const std::string& path, const char* kind) {
    if (error_.empty()) error_ = SchemaError(path, kind);
    return false;
  }

  const nlohmann::json* Field(const nlohmann::json& object, const char* key,
                              const std::string& path) {
    if (!object.is_object() || !object.contains(key)) {
      Fail(path, "present");
      return nullptr;
    }
    return &object[key];
  }

  template <typename T>
  bool Read(const nlohmann::json& object, const char* key, const std::string& path, T& value) {
    const nlohmann::json* field = Field(object, key, path);
    if (field == nullptr) return false;
    if constexpr (std::is_same_v<T, bool>) {
      if (!field->is_boolean()) return Fail(path, "true or false");
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!field->is_string()) return Fail(path, "a text");
    } else if constexpr (std::is_integral_v<T>) {
      if (!field->is_number_integer()) return Fail(path, "a whole number");
      const bool fits =
          field->is_number_unsigned()
              ? field->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
              : field->get<int64_t>() >= std::numeric_limits<T>::min() &&
                    field->get<int64_t>() <= std::numeric_limits<T>::max();
      if (!fits) return Fail(path, "a whole number in range");
    } else {
      if (!field->is_number() || !std::isfinite(field->get<double>())) {
        return Fail(path, "a finite number");
      }
    }
    value = field->get<T>();
    return true;
  }

  // A number or null; absent is null too.
  template <typename T>
  bool ReadNullable(const nlohmann::json& object, const char* key, const std::string& path,
                    std::optional<T>& value) {
    value.reset();
    if (!object.contains(key) || object[key].is_null()) return true;
    T figure{};
    if (!Read(object, key, path, figure)) return false;
    value = figure;
    return true;
  }

  // A list of `size` elements (any size when `size` is npos).
  const nlohmann::json* List(const nlohmann::json& object, const char* key, const std::string& path,
                             std::size_t size) {
    const nlohmann::json* field = Field(object, key, path);
    if (field == nullptr) return nullptr;
    if (!field->is_array() || (size != std::string::npos && field->size() != size)) {
      Fail(path, size == std::string::npos ? "a list" : "a list of one entry per thread");
      return nullptr;
    }
    return field;
  }

  bool ReadTexts(const nlohmann::json& object, const char* key, const std::string& path,
                 std::vector<std::string>& texts) {
    const nlohmann::json* list = List(object, key, path, std::string::npos);
    if (list == nullptr) return false;
    for (const nlohmann::json& text : *list) {
      if (!text.is_string()) return Fail(path, "a list of texts");
      texts.push_back(text.get<std::string>());
    }
    return true;
  }

 private:
  std::string error_;
};

std::string Indexed(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::string Member(const std::string& path, const char* key) { return path + "." + key; }

bool ReadFactsAndOptions(const nlohmann::json& json, RecordReader& reader, ResultRecord& record) {
  MachineFacts& facts = record.facts;
  RunOptions& options = record.options;
  return reader.Read(json, kVersionField, kVersionField, facts.version) &&
         reader.Read(json, kZlibVersionField, kZlibVersionField, facts.zlib_version) &&
         reader.Read(json, kCompilerField, kCompilerField, facts.compiler) &&
         reader.Read(json, kCpuModelField, kCpuModelField, facts.cpu_model) &&
         reader.Read(json, kOnlineCpusField, kOnlineCpusField, facts.online_cpus) &&
         reader.Read(json, kThreadsField, kThreadsField, options.threads) &&
         reader.Read(json, kSecondsField, kSecondsField, options.seconds) &&
         reader.ReadNullable(json, kSeedField, kSeedField, options.seed) &&
         reader.Read(json, kVerifyField, kVerifyField, options.verify) &&
         reader.Read(json, kRunsRequestedField, kRunsRequestedField, record.series.runs_requested);
}

// Each thread's lists of one run: seeds, rounds, elapsed time, score (null
// when interrupted), round times, the pinned CPU, CPU and wall time.
bool ReadThreads(const nlohmann::json& run, const std::string& path, RecordReader& reader,
                 RunResult& result) {
  const nlohmann::json* seeds =
      reader.List(run, kSeedsField, Member(path, kSeedsField), std::string::npos);
  if (seeds == nullptr) return false;
  const std::size_t count = seeds->size();
  result.threads.resize(count);
  const std::string health_path = Member(path, kHealthField);
  const nlohmann::json* health = reader.Field(run, kHealthField, health_path);
  if (health == nullptr) return false;
  const char* lists[] = {kSeedsField,          kRoundsPerThreadField,  kElapsedPerThreadField,
                         kScorePerThreadField, kRoundMsPerThreadField, kPinnedCpuField};
  for (const char* key : lists) {
    if (reader.List(run, key, Member(path, key), count) == nullptr) return false;
  }
  for (const char* key : {kThreadCpuMsField, kThreadWallMsField}) {
    if (reader.List(*health, key, Member(health_path, key), count) == nullptr) return false;
  }
  for (std::size_t index = 0; index < count; ++index) {
    ThreadResult& thread = result.threads[index];
    const auto item = [&](const nlohmann::json& object, const char* key) {
      return nlohmann::json{{key, object[key][index]}};
    };
    const auto where = [&](const std::string& base, const char* key) {
      return Indexed(Member(base, key), index);
    };
    std::optional<double> score;
    std::optional<int32_t> pinned;
    std::optional<double> cpu_ms;
    if (!reader.Read(item(run, kSeedsField), kSeedsField, where(path, kSeedsField), thread.seed) ||
        !reader.Read(item(run, kRoundsPerThreadField), kRoundsPerThreadField,
                     where(path, kRoundsPerThreadField), thread.rounds) ||
        !reader.Read(item(run, kElapsedPerThreadField), kElapsedPerThreadField,
                     where(path, kElapsedPerThreadField), thread.elapsed_ms) ||
        !reader.ReadNullable(item(run, kScorePerThreadField), kScorePerThreadField,
                             where(path, kScorePerThreadField), score) ||
        !reader.ReadNullable(item(run, kPinnedCpuField), kPinnedCpuField,
                             where(path, kPinnedCpuField), pinned) ||
        !reader.ReadNullable(item(*health, kThreadCpuMsField), kThreadCpuMsField,
                             where(health_path, kThreadCpuMsField), cpu_ms) ||
        !reader.Read(item(*health, kThreadWallMsField), kThreadWallMsField,
                     where(health_path, kThreadWallMsField), thread.wall_ms)) {
      return false;
    }
    thread.interrupted = !score.has_value();
    thread.score = score.value_or(0.0);
    thread.pinned_cpu = pinned.value_or(-1);
    thread.cpu_ms = cpu_ms.value_or(-1.0);
    thread.round_counter = thread.rounds;
    const nlohmann::json& times = run[kRoundMsPerThreadField][index];
    if (!times.is_array()) return reader.Fail(where(path, kRoundMsPerThreadField), "a list");
    thread.round_ms.reserve(times.size());
    for (const nlohmann::json& ms : times) {
      if (!ms.is_number() || !std::isfinite(ms.get<double>())) {
        return reader.Fail(where(path, kRoundMsPerThreadField), "a list of finite numbers");
      }
      thread.round_ms.push_back(ms.get<double>());
    }
  }
  return true;
}

// The run's mean stage times and failed rounds, which the JSON gives for the
// whole run, go to its first thread.
bool ReadRunTotals(const nlohmann::json& run, const std::string& path, RecordReader& reader,
                   RunResult& result) {
  const std::string stages_path = Member(path, kStageMsField);
  const nlohmann::json* stages = reader.Field(run, kStageMsField, stages_path);
  if (stages == nullptr) return false;
  std::optional<int32_t> errors;
  if (!reader.ReadNullable(run, kErrorsField, Member(path, kErrorsField), errors)) return false;
  if (result.threads.empty()) return true;
  const double rounds = static_cast<double>(result.TotalRounds());
  for (int stage = 0; stage < kRoundStageCount; ++stage) {
    const std::string name(StageName(static_cast<RoundStage>(stage)));
    double mean = 0.0;
    if (!reader.Read(*stages, name.c_str(), Member(stages_path, name.c_str()), mean)) return false;
    result.threads.front().stage_ms[static_cast<std::size_t>(stage)] = mean * rounds;
  }
  result.threads.front().mismatched_rounds = errors.value_or(0);
  return true;
}

bool ReadHealth(const nlohmann::json& run, const std::string& path, std::size_t threads,
                RecordReader& reader, RunRecord& record) {
  const std::string health_path = Member(path, kHealthField);
  const nlohmann::json& health = run[kHealthField];
  std::string verdict;
  if (!reader.Read(health, kVerdictField, Member(health_path, kVerdictField), verdict)) {
    return false;
  }
  if (verdict != kClean && verdict != kDisturbed) {
    return reader.Fail(Member(health_path, kVerdictField), "\"clean\" or \"disturbed\"");
  }
  record.verdict.clean = verdict == kClean;
  HealthFigures& figures = record.health;
  const std::string shares_path = Member(health_path, kThreadCpuShareField);
  const nlohmann::json* shares = reader.List(health, kThreadCpuShareField, shares_path, threads);
  if (shares == nullptr ||
      !reader.ReadTexts(health, kReasonsField, Member(health_path, kReasonsField),
                        record.verdict.reasons) ||
      !reader.ReadTexts(health, kUncheckedField, Member(health_path, kUncheckedField),
                        record.verdict.unchecked)) {
    return false;
  }
  for (std::size_t index = 0; index < threads; ++index) {
    std::optional<double> share;
    if (!reader.ReadNullable(nlohmann::json{{kThreadCpuShareField, (*shares)[index]}},
                             kThreadCpuShareField, Indexed(shares_path, index), share)) {
      return false;
    }
    figures.thread_cpu_share.push_back(share);
  }
  if (!reader.ReadNullable(health, kOtherBusyField, Member(health_path, kOtherBusyField),
                           figures.other_busy_cpus) ||
      !reader.ReadNullable(health, kStealField, Member(health_path, kStealField),
                           figures.steal_share) ||
      !reader.ReadNullable(health, kThrottleField, Member(health_path, kThrottleField),
                           figures.throttle_events) ||
      !reader.ReadNullable(health, kDriftField, Member(health_path, kDriftField), figures.drift)) {
    return false;
  }
  if (health.contains(kClockField) && !health[kClockField].is_null()) {
    const std::string clock_path = Member(health_path, kClockField);
    const nlohmann::json& clock = health[kClockField];
    ClockRange range;
    if (!reader.Read(clock, kMinField, Member(clock_path, kMinField), range.min_mhz) ||
        !reader.Read(clock, kMedianField, Member(clock_path, kMedianField), range.median_mhz) ||
        !reader.Read(clock, kMaxField, Member(clock_path, kMaxField), range.max_mhz) ||
        !reader.Read(clock, kSamplesField, Member(clock_path, kSamplesField), range.samples)) {
      return false;
    }
    figures.clock = range;
  }
  return true;
}

bool ReadRuns(const nlohmann::json& json, RecordReader& reader, SeriesResult& series) {
  const nlohmann::json* runs = reader.List(json, kRunsField, kRunsField, std::string::npos);
  if (runs == nullptr) return false;
  for (std::size_t index = 0; index < runs->size(); ++index) {
    const nlohmann::json& run = (*runs)[index];
    const std::string path = Indexed(kRunsField, index);
    if (!run.is_object()) return reader.Fail(path, "an object");
    RunRecord record;
    if (!ReadThreads(run, path, reader, record.result) ||
        !ReadRunTotals(run, path, reader, record.result) ||
        !ReadHealth(run, path, record.result.threads.size(), reader, record)) {
      return false;
    }
    series.runs.push_back(std::move(record));
  }
  return true;
}

// "SIGINT", "SIGTERM" or "signal N", as SignalName writes them.
bool ReadSignal(const nlohmann::json& json, RecordReader& reader, SeriesResult& series) {
  bool interrupted = false;
  if (!reader.Read(json, kInterruptedField, kInterruptedField, interrupted)) return false;
  if (!interrupted) return true;
  std::string name;
  if (!reader.Read(json, kSignalField, kSignalField, name)) return false;
  for (const int signal : {SIGINT, SIGTERM}) {
    if (name == SignalName(signal)) series.stop_signal = signal;
  }
  constexpr std::string_view kOther = "signal ";
  if (series.stop_signal == 0 && name.starts_with(kOther)) {
    const std::string_view digits = std::string_view(name).substr(kOther.size());
    int signal = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), signal);
    if (parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size() && signal > 0) {
      series.stop_signal = signal;
    }
  }
  if (series.stop_signal == 0) return reader.Fail(kSignalField, "a signal's name");
  return true;
}

bool ReadPerCore(const nlohmann::json& json, RecordReader& reader, ResultRecord& record) {
  record.options.per_core = json.contains(kPerCoreField);
  record.options.runs = record.series.runs_requested;
  if (!record.options.per_core) return true;
  const nlohmann::json* list = reader.List(json, kPerCoreField, kPerCoreField, std::string::npos);
  if (list == nullptr) return false;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const std::string path = Indexed(kPerCoreField, index);
    CoreScore core;
    const nlohmann::json* runs =
        reader.List((*list)[index], kRunsField, Member(path, kRunsField), std::string::npos);
    if (runs == nullptr ||
        !reader.Read((*list)[index], kCpuField, Member(path, kCpuField), core.cpu) ||
        !reader.Read((*list)[index], kScoreField, Member(path, kScoreField), core.score)) {
      return false;
    }
    record.options.runs = static_cast<int32_t>(runs->size());
    record.per_core.push_back(core);
  }
  return true;
}

// "2026-12-13T05:30:12Z", as SavedAtText writes it.
bool ReadSavedAt(const nlohmann::json& json, RecordReader& reader, ResultRecord& record) {
  if (!json.contains(kSavedAtField)) return true;
  std::string text;
  if (!reader.Read(json, kSavedAtField, kSavedAtField, text)) return false;
  std::tm utc{};
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (end == nullptr || *end != '\0') return reader.Fail(kSavedAtField, "a UTC time");
  record.saved_at = timegm(&utc);
  return true;
}

bool ReadNewerFields(const nlohmann::json& json, RecordReader& reader, LoadedRecord& loaded) {
  if (json.contains(kSourceField) &&
      !reader.Read(json, kSourceField, kSourceField, loaded.source)) {
    return false;
  }
  if (json.contains(kHostField) && !json[kHostField].is_null() &&
      !reader.Read(json, kHostField, kHostField, loaded.host)) {
    return false;
  }
  return true;
}

}  // namespace

LoadedRecord ParseResultRecord(std::string_view text) {
  LoadedRecord loaded;
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    loaded.error = "not JSON";
    return loaded;
  }
  if (loaded.error = IdentityError(json); !loaded.error.empty()) return loaded;
  RecordReader reader;
  ResultRecord& record = loaded.record;
  if (!ReadFactsAndOptions(json, reader, record) || !ReadRuns(json, reader, record.series) ||
      !ReadSignal(json, reader, record.series) || !ReadPerCore(json, reader, record) ||
      !ReadSavedAt(json, reader, record) || !ReadNewerFields(json, reader, loaded)) {
    loaded.error = reader.error();
  }
  return loaded;
}

std::optional<HistoryRun> ParseHistoryRun(std::string_view line) {
  const nlohmann::json json = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !IdentityError(json).empty()) return std::nullopt;
  HistoryRun run;
  RecordReader reader;
  ResultRecord saved;
  LoadedRecord newer;
  if (!ReadSavedAt(json, reader, saved) || !ReadNewerFields(json, reader, newer) ||
      !reader.Read(json, kCpuModelField, kCpuModelField, run.cpu_model) ||
      !reader.Read(json, kThreadsField, kThreadsField, run.threads) ||
      !reader.ReadNullable(json, kScoreField, kScoreField, run.score)) {
    return std::nullopt;
  }
  run.saved_at = saved.saved_at;
  run.source = newer.source;
  run.host = newer.host;
  run.clean = HealthText(json) == kClean;
  run.per_core = json.contains(kPerCoreField);
  return run;
}
