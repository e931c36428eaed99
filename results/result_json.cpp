#include "results/result_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <limits>
#include <type_traits>
#include <vector>

#include "bench/round.h"
#include "measure/round_times.h"
#include "measure/run_series.h"
#include "measure/statistics.h"
#include "measure/steadiness.h"
#include "results/json_input.h"
#include "results/plural.h"
#include "results/result_checks.h"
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
constexpr const char* kStartedAtField = "started_at";
constexpr const char* kHostField = "host";
constexpr const char* kOnlineCpusField = "online_cpus";
// Newer facts, absent from older results: the machine's architecture and
// whether it ran under a hypervisor (absent when unknown).
constexpr const char* kArchitectureField = "architecture";
constexpr const char* kHypervisorField = "hypervisor";
constexpr const char* kSourceField = "source";
// Present, and true, only for a run under a CPU emulator.
constexpr const char* kEmulatedField = "emulated";

// Fields the full record's reader (ParseResultRecord) reads back as well.
constexpr const char* kCompilerField = "compiler";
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

constexpr const char* kClean = "clean";
constexpr const char* kDisturbed = "disturbed";

constexpr const char* kCommandSource = "command";
constexpr const char* kWindowSource = "window";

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
  json[kErrorsField] = options.verify ? Json(result.FailedRounds()) : Json();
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
    for (int32_t run = 0; run < runs; ++run) numbers.push_back(index * runs + run + 1);
    core[kRunsField] = numbers;
    list.push_back(core);
  }
  return list;
}

std::string UtcText(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return date;
}

// The names of the host's fields, each with its member, written and read
// alike. The scheduler's are written only when it set them.
struct HostField {
  const char* name;
  std::string HostFacts::*member;
  bool always;
};
constexpr HostField kHostFields[] = {
    {"name", &HostFacts::name, true},
    {"kernel", &HostFacts::kernel, true},
    {"cpus", &HostFacts::cpus, true},
    {"node", &HostFacts::node, false},
    {"job_id", &HostFacts::job_id, false},
    {"array_job_id", &HostFacts::array_job_id, false},
    {"array_task_id", &HostFacts::array_task_id, false},
    {"step_id", &HostFacts::step_id, false},
};

// Where and when: "started_at" (UTC) and the "host" object.
void AddWhereAndWhen(const ResultRecord& record, Json& json) {
  json[kStartedAtField] = record.started_at ? Json(UtcText(*record.started_at)) : Json();
  Json host = Json::object();
  for (const HostField& field : kHostFields) {
    const std::string& value = record.host.*field.member;
    if (field.always || !value.empty()) host[field.name] = value;
  }
  json[kHostField] = host;
}

// Which program ran it.
void AddSourceField(const ResultRecord& record, Json& json) {
  json[kSourceField] = record.source == RunSource::kWindow ? kWindowSource : kCommandSource;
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
  if (!record.platform.architecture.empty()) {
    json[kArchitectureField] = record.platform.architecture;
  }
  if (record.platform.hypervisor) json[kHypervisorField] = *record.platform.hypervisor;
  if (record.facts.emulated) json[kEmulatedField] = true;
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
  json[kSignalField] = series.stop_signal != 0 ? Json(SignalName(series.stop_signal)) : Json();
  json[kRunsRequestedField] = series.runs_requested;
  json[kHealthField] = record.Clean() ? kClean : kDisturbed;
  json["spread"] = SpreadJson(spread);
  Json runs = Json::array();
  for (std::size_t index = 0; index < series.runs.size(); ++index) {
    runs.push_back(RunJson(options, series.runs[index], index + 1));
  }
  json[kRunsField] = runs;
  if (options.per_core) json[kPerCoreField] = PerCoreJson(record);
  AddWhereAndWhen(record, json);
  AddSourceField(record, json);
  AddPrecisionFields(record, json);
  return json;
}

// The object with "saved_at" first and every other field after it.
std::string HistoryLineOf(const Json& result, std::time_t saved_at) {
  Json line;
  line[kSavedAtField] = UtcText(saved_at);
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

// Which program saved a history line, and whether its run was cut short. A
// line without "source" is the command's: it was the only one that saved.
void ReadSourceFields(const nlohmann::json& result, HistoryEntry& entry) {
  if (IsText(result, kSourceField) && result[kSourceField] == kWindowSource) {
    entry.source = kWindowSource;
  }
  entry.interrupted = result.contains(kInterruptedField) &&
                      result[kInterruptedField].is_boolean() &&
                      result[kInterruptedField].get<bool>();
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
  result.emulated = record.facts.emulated;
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
      (json[kFormatField].is_number_unsigned() &&
       json[kFormatField].get<uint64_t>() > uint64_t{INT64_MAX})) {
    return SchemaError(kFormatField, "a format number");
  }
  if (const int64_t format = json[kFormatField].get<int64_t>(); format < 1) {
    return "of result format " + std::to_string(format) +
           ", older than any format a zorvandi-bench wrote";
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
  result.emulated = json.contains(kEmulatedField) && json[kEmulatedField] == true;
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

// Where and when, as AddWhereAndWhen wrote them; fields of another type
// are taken as absent.
void ReadWhereAndWhen(const nlohmann::json& json, std::string& started_at, HostFacts& host) {
  if (IsText(json, kStartedAtField)) started_at = json[kStartedAtField];
  if (!json.contains(kHostField) || !json[kHostField].is_object()) return;
  const nlohmann::json& object = json[kHostField];
  for (const HostField& field : kHostFields) {
    if (IsText(object, field.name)) host.*field.member = object[field.name];
  }
}

// What names a run of a fleet: the host's job and step, the result's start
// and the run's number; a result that gives no start time (an older one) is
// named by the run's exact score, which copies of one file share.
std::string FleetRunId(const HostFacts& host, const std::string& started_at, std::size_t run,
                       double score) {
  if (started_at.empty()) return fmt::format("score {}", score);
  std::string id = fmt::format("started {} run {}", started_at, run);
  if (!host.job_id.empty()) id = fmt::format("job {}.{} {}", host.job_id, host.step_id, id);
  return id;
}

// The runs of a per-core result's CPUs: "per_core" lists each CPU with the
// numbers of its runs in "runs". Entries that do not fit are left out.
std::vector<FleetCoreInput> FleetCores(const nlohmann::json& json,
                                       std::span<const double> run_scores) {
  std::vector<FleetCoreInput> cores;
  if (!json.contains(kPerCoreField) || !json[kPerCoreField].is_array()) return cores;
  for (const nlohmann::json& entry : json[kPerCoreField]) {
    if (!entry.is_object() || !entry.contains("cpu") || !entry["cpu"].is_number_integer() ||
        !entry.contains(kRunsField) || !entry[kRunsField].is_array()) {
      continue;
    }
    FleetCoreInput core;
    core.cpu = entry["cpu"].get<int>();
    for (const nlohmann::json& number : entry[kRunsField]) {
      if (!number.is_number_unsigned()) continue;
      const auto run = number.get<std::size_t>();
      if (run >= 1 && run <= run_scores.size()) core.runs.push_back(run_scores[run - 1]);
    }
    cores.push_back(std::move(core));
  }
  return cores;
}

// What is wrong with a result that is one of ours, before any figure is
// taken from it: a value out of its range, or a contradiction.
std::string CheckResult(const nlohmann::json& json) {
  std::string error = CheckResultRanges(json);
  return error.empty() ? CheckResultConsistency(json) : error;
}

}  // namespace

LoadedFleetHost FleetHostOf(const JsonInput& input, std::string label) {
  LoadedFleetHost loaded;
  const nlohmann::json& json = input.value;
  ComparedResult figures;
  if (!input.error.empty()) {
    loaded.error = input.error;
  } else if (loaded.error = IdentityError(json); loaded.error.empty()) {
    if (loaded.error = CheckResult(json); loaded.error.empty()) {
      loaded.error = ReadFigures(json, figures);
    }
  }
  if (loaded.error.empty() &&
      (!json.contains(kOnlineCpusField) || !json[kOnlineCpusField].is_number_integer())) {
    loaded.error = SchemaError(kOnlineCpusField, "a whole number");
  }
  if (!loaded.error.empty()) return loaded;

  FleetHostInput& host = loaded.host;
  HostFacts facts;
  ReadWhereAndWhen(json, loaded.started_at, facts);
  host.host = facts.name.empty() ? std::move(label) : facts.name;
  host.node = facts.node;
  host.group = {figures.cpu_model, json[kOnlineCpusField].get<int>(), figures.threads,
                json[kWorkloadField].get<std::string>(), figures.version};
  for (std::size_t index = 0; index < figures.run_scores.size(); ++index) {
    const double score = figures.run_scores[index];
    host.runs.push_back({FleetRunId(facts, loaded.started_at, index + 1, score), score});
  }
  host.disturbed = figures.health == kDisturbed;
  host.cores = FleetCores(json, figures.run_scores);
  return loaded;
}

LoadedFleetHost ParseFleetHost(std::string_view text, std::string label) {
  return FleetHostOf(ParseJsonInput(text), std::move(label));
}

LoadedResult ResultOf(const JsonInput& input, std::string label) {
  LoadedResult loaded;
  loaded.result.label = std::move(label);
  const nlohmann::json& json = input.value;
  if (!input.error.empty()) {
    loaded.error = input.error;
  } else if (loaded.error = IdentityError(json); loaded.error.empty()) {
    if (loaded.error = CheckResult(json); loaded.error.empty()) {
      loaded.error = ReadFigures(json, loaded.result);
    }
  }
  return loaded;
}

LoadedResult ParseResult(std::string_view text, std::string label) {
  return ResultOf(ParseJsonInput(text), std::move(label));
}

std::optional<HistoryEntry> ParseHistoryEntry(std::string_view line) {
  return ReadHistoryEntry(line).entry;
}

HistoryLineRead ReadHistoryEntry(std::string_view line) {
  HistoryLineRead read;
  const JsonInput input = ParseJsonInput(line);
  const nlohmann::json& result = input.value;
  if (!input.error.empty()) {
    read.damage = input.error;
  } else if (!result.is_object() || !IsText(result, kProgramField) ||
             result[kProgramField] != kProgramName) {
    read.damage = "not a zorvandi-bench result";
  } else {
    read.damage = CheckResult(result);
  }
  if (!read.damage.empty()) return read;
  HistoryEntry& entry = read.entry.emplace();
  entry.line = std::string(line);
  if (result.contains(kSavedAtField) && result[kSavedAtField].is_string()) {
    entry.saved_at = result[kSavedAtField].get<std::string>();
  }
  if (result.contains(kScoreField) && result[kScoreField].is_number()) {
    entry.score = result[kScoreField].get<double>();
  }
  entry.options = OptionsText(result);
  entry.health = HealthText(result);
  ReadSourceFields(result, entry);
  return read;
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
         reader.Read(json, kRunsRequestedField, kRunsRequestedField,
                     record.series.runs_requested) &&
         (!json.contains(kArchitectureField) ||
          reader.Read(json, kArchitectureField, kArchitectureField,
                      record.platform.architecture)) &&
         reader.ReadNullable(json, kHypervisorField, kHypervisorField, record.platform.hypervisor);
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
// A UTC time as the writer gives it ("2026-12-13T05:30:12Z"), or nothing.
std::optional<std::time_t> UtcTime(const std::string& text) {
  std::tm utc{};
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&utc);
}

bool ReadSavedAt(const nlohmann::json& json, RecordReader& reader, ResultRecord& record) {
  if (!json.contains(kSavedAtField)) return true;
  std::string text;
  if (!reader.Read(json, kSavedAtField, kSavedAtField, text)) return false;
  record.saved_at = UtcTime(text);
  if (!record.saved_at) return reader.Fail(kSavedAtField, "a UTC time");
  return true;
}

// Which program made the result, and where and when it ran.
bool ReadNewerFields(const nlohmann::json& json, RecordReader& reader, LoadedRecord& loaded) {
  if (json.contains(kSourceField) &&
      !reader.Read(json, kSourceField, kSourceField, loaded.source)) {
    return false;
  }
  ResultRecord& record = loaded.record;
  if (json.contains(kEmulatedField) &&
      !reader.Read(json, kEmulatedField, kEmulatedField, record.facts.emulated)) {
    return false;
  }
  record.source = loaded.source == kWindowSource ? RunSource::kWindow : RunSource::kCommand;
  std::string started_at;
  ReadWhereAndWhen(json, started_at, record.host);
  if (!started_at.empty()) {
    record.started_at = UtcTime(started_at);
    if (!record.started_at) return reader.Fail(kStartedAtField, "a UTC time");
  }
  loaded.host = record.host.name;
  return true;
}

}  // namespace

LoadedRecord ParseResultRecord(std::string_view text) {
  return RecordOf(ParseJsonInput(text, JsonDetail::kWhole));
}

LoadedRecord RecordOf(const JsonInput& input) {
  LoadedRecord loaded;
  const nlohmann::json& json = input.value;
  if (!input.error.empty()) {
    loaded.error = input.error;
    return loaded;
  }
  if (loaded.error = IdentityError(json); !loaded.error.empty()) return loaded;
  if (loaded.error = CheckResult(json); !loaded.error.empty()) return loaded;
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
  const JsonInput input = ParseJsonInput(line);
  const nlohmann::json& json = input.value;
  if (!input.error.empty() || !IdentityError(json).empty() || !CheckResult(json).empty()) {
    return std::nullopt;
  }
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
