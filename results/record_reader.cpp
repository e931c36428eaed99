/*
 * Turns a result's parsed JSON into a ResultRecord. The identity and schema checks of
 * results/result_checks.h run on the raw JSON first, then one reader per part: facts and options,
 * runs, stop signal, per-core list, saved time and newer fields. Each reader pulls fields through
 * one shared FieldReader, which keeps the first failure's message. The readers are joined by && in
 * a fixed order, so the first failure stops the rest and later readers can use what earlier ones
 * filled in: the per-core reader starts from runs_requested, and a run's health reader uses its
 * thread count.
 */
#include "results/record_reader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bench/round.h"
#include "measure/run_series.h"
#include "measure/run_texts.h"
#include "results/field_reader.h"
#include "results/json_input.h"
#include "results/result_checks.h"
#include "results/result_fields.h"
#include "results/utc_time.h"
#include "results/where_and_when.h"

namespace {

// Each field is required except "architecture", which is read only when present; "seed" and
// "hypervisor" may be null. A top-level field uses its own key as its path in the error.
bool ReadFactsAndOptions(const nlohmann::json& json, FieldReader& reader, ResultRecord& record) {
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
bool ReadThreads(const nlohmann::json& run, const std::string& path, FieldReader& reader,
                 RunResult& result) {
  // The seeds list fixes the thread count and is given no length; the other per-thread lists, and
  // the health's CPU and wall times, are then checked with List against that count.
  const nlohmann::json* seeds =
      reader.List(run, kSeedsField, Member(path, kSeedsField), std::string::npos);
  if (seeds == nullptr) return false;
  const std::size_t count = seeds->size();
  result.threads.resize(count);
  const std::string health_path = Member(path, kHealthField);
  // Health must be present here; ReadHealth later indexes the run's health with operator[] without
  // looking again.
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
    // Wraps one list entry as a one-field object, so the reader's per-field Read and ReadNullable
    // can check a single element, with the entry's index in the error path.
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
    // A null score marks the thread as interrupted and stores a score of 0; a null pinned CPU
    // becomes -1 and a null CPU time -1.0.
    thread.interrupted = !score.has_value();
    thread.score = score.value_or(0.0);
    thread.pinned_cpu = pinned.value_or(-1);
    thread.cpu_ms = cpu_ms.value_or(-1.0);
    thread.round_counter = thread.rounds;
    // Round times are checked by hand, not through the reader: each thread's entry must be a list
    // of finite numbers. They are there only when the JSON was read with JsonDetail::kWhole, as
    // ParseResultRecord reads it.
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
bool ReadRunTotals(const nlohmann::json& run, const std::string& path, FieldReader& reader,
                   RunResult& result) {
  // The stage object and the errors count (which may be null) are read before the empty-thread
  // check, so a run with no threads still needs them, but nothing is stored for it.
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
    // The JSON gives each stage's mean per round, while the first thread keeps the run's total,
    // the mean times TotalRounds: a mean of 2.5 ms over 400 rounds stores 1000 ms.
    result.threads.front().stage_ms[static_cast<std::size_t>(stage)] = mean * rounds;
  }
  // A null errors count stores 0 mismatched rounds.
  result.threads.front().mismatched_rounds = errors.value_or(0);
  return true;
}

bool ReadHealth(const nlohmann::json& run, const std::string& path, std::size_t threads,
                FieldReader& reader, RunRecord& record) {
  const std::string health_path = Member(path, kHealthField);
  // Unchecked lookup on a const object: ReadThreads has already required health to exist, so this
  // reader must run after it.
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
  // One CPU share per thread, each of which may be null, kept in order so that entry i stays
  // thread i.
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
  // The clock range is optional: absent or null leaves figures.clock empty, but once it is given
  // all four of its members are required.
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

// Each run must be an object, and its record is appended only after all three readers succeed on
// it; the order of the three matters, as ReadHealth needs the thread count that ReadThreads set.
bool ReadRuns(const nlohmann::json& json, FieldReader& reader, SeriesResult& series) {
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
bool ReadSignal(const nlohmann::json& json, FieldReader& reader, SeriesResult& series) {
  bool interrupted = false;
  if (!reader.Read(json, kInterruptedField, kInterruptedField, interrupted)) return false;
  if (!interrupted) return true;
  std::string name;
  if (!reader.Read(json, kSignalField, kSignalField, name)) return false;
  // A stop_signal of 0 counts as no match. The name matches SIGINT or SIGTERM only as SignalName
  // spells them.
  for (const int signal : {SIGINT, SIGTERM}) {
    if (name == SignalName(signal)) series.stop_signal = signal;
  }
  constexpr std::string_view kOther = "signal ";
  // Otherwise "signal " must be followed by digits alone with a value above 0: "signal 9" gives 9,
  // while "signal 9x", "signal -1" and "signal 0" leave no match and fail.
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

bool ReadPerCore(const nlohmann::json& json, FieldReader& reader, ResultRecord& record) {
  // per_core is set by the key's presence alone; runs starts as runs_requested, which
  // ReadFactsAndOptions must already have read.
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
    // With a per-core list, the run count comes from the entries' runs lists; every entry
    // overwrites it, so the last entry's length is the one kept. CheckResult has already required
    // each entry to be an object.
    record.options.runs = static_cast<int32_t>(runs->size());
    record.per_core.push_back(core);
  }
  return true;
}

}  // namespace

// saved_at is optional, but when present it must be text that UtcTime parses; text that does not
// parse fails the record rather than leaving saved_at unset.
bool ReadSavedAt(const nlohmann::json& json, FieldReader& reader, ResultRecord& record) {
  if (!json.contains(kSavedAtField)) return true;
  std::string text;
  if (!reader.Read(json, kSavedAtField, kSavedAtField, text)) return false;
  record.saved_at = UtcTime(text);
  if (!record.saved_at) return reader.Fail(kSavedAtField, "a UTC time");
  return true;
}

// Which program made the result, and where and when it ran.
bool ReadNewerFields(const nlohmann::json& json, FieldReader& reader, LoadedRecord& loaded) {
  // Both "source" and "emulated" are optional; without "source" the default "command" stays.
  if (json.contains(kSourceField) &&
      !reader.Read(json, kSourceField, kSourceField, loaded.source)) {
    return false;
  }
  ResultRecord& record = loaded.record;
  if (json.contains(kEmulatedField) &&
      !reader.Read(json, kEmulatedField, kEmulatedField, record.facts.emulated)) {
    return false;
  }
  // Only the exact window source text gives RunSource::kWindow; a missing source or any other text
  // counts as the command.
  record.source = loaded.source == kWindowSource ? RunSource::kWindow : RunSource::kCommand;
  std::string started_at;
  // An empty started_at after ReadWhereAndWhen leaves record.started_at unset, while a non-empty
  // one must parse as a UTC time.
  ReadWhereAndWhen(json, started_at, record.host);
  if (!started_at.empty()) {
    record.started_at = UtcTime(started_at);
    if (!record.started_at) return reader.Fail(kStartedAtField, "a UTC time");
  }
  loaded.host = record.host.name;
  return true;
}

// Keeps the round times (JsonDetail::kWhole), which ReadThreads reads back into each thread.
LoadedRecord ParseResultRecord(std::string_view text) {
  return RecordFromJson(ParseJsonInput(text, JsonDetail::kWhole));
}

LoadedRecord RecordFromJson(const JsonInput& input) {
  LoadedRecord loaded;
  const nlohmann::json& json = input.value;
  // A parse failure passes through with its own message, and the record stays empty.
  if (!input.error.empty()) {
    loaded.error = input.error;
    return loaded;
  }
  // Identity and schema checks run on the raw JSON before any field is taken, so the readers below
  // meet values whose checked types and ranges already hold. A foreign file, or one of another
  // format or workload, is refused with its own sentence.
  if (loaded.error = IdentityError(json); !loaded.error.empty()) return loaded;
  if (loaded.error = CheckResult(json); !loaded.error.empty()) return loaded;
  FieldReader reader;
  ResultRecord& record = loaded.record;
  if (!ReadFactsAndOptions(json, reader, record) || !ReadRuns(json, reader, record.series) ||
      !ReadSignal(json, reader, record.series) || !ReadPerCore(json, reader, record) ||
      !ReadSavedAt(json, reader, record) || !ReadNewerFields(json, reader, loaded)) {
    // The reader holds the first failure's message; the partly filled record is left as it is and
    // must not be used.
    loaded.error = reader.error();
    return loaded;
  }
  // Figures are derived only once every reader has succeeded.
  record.ComputeFigures();
  return loaded;
}
