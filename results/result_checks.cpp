/*
 * Decides whether parsed JSON is a result this program can read, without taking any field out of
 * it. IdentityError checks the program name, the format number and the workload. CheckResultRanges
 * holds each known field that is present to a type-and-range rule, at the top level, in each run
 * and in each per-core entry. CheckResultConsistency then compares the counts and the score with
 * the runs. Each check gives an empty string on success or one sentence naming the first failing
 * field's path.
 */
#include "results/result_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "bench/round.h"
#include "measure/statistics.h"
#include "results/result_fields.h"

namespace {

using Json = nlohmann::json;

enum class Kind { kInteger, kNumber, kText, kBoolean };

// One field's type and range, as the result schema gives them.
struct Rule {
  std::string_view field;
  Kind kind;
  // Inclusive bounds, applied only to whole numbers and numbers; kNoMax leaves the top open.
  double min = 0.0;
  double max = std::numeric_limits<double>::max();
  // Lets null through for any kind before the type is looked at.
  bool nullable = false;
  // With list set, the field must be an array and each element is held to the rule.
  bool list = false;  // a list of such values
};

// The largest 32-bit unsigned value, the top of the seed range.
constexpr double kMaxSeed = 4294967295.0;
constexpr double kMaxCpus = 65536.0;  // more than Linux counts

constexpr Kind kInt = Kind::kInteger;
constexpr Kind kNum = Kind::kNumber;
constexpr Kind kText = Kind::kText;
constexpr Kind kBool = Kind::kBoolean;
constexpr double kNoMax = std::numeric_limits<double>::max();

// The fields of the result and of each run that the program reads.
constexpr Rule kThreadLists[] = {
    {"seeds", kInt, 0, kMaxSeed, false, true},
    {"rounds_per_thread", kInt, 0, kNoMax, false, true},
    {"elapsed_ms_per_thread", kNum, 0, kNoMax, false, true},
    {"score_per_thread", kNum, 0, kNoMax, true, true},
    {"rounds", kInt},
    {"score", kNum, 0, kNoMax, true},
    {"score_text", kText, 0, kNoMax, true},
    {"errors", kInt, 0, kNoMax, true},
    {"interrupted", kBool},
};
// Checked on the result's top level; kThreadLists is checked both there and within each run.
constexpr Rule kResultRules[] = {
    {"threads", kInt, 1, kMaxCpus},
    {"online_cpus", kInt, 1, kMaxCpus},
    {"seconds", kInt, 1, 3600},
    {"seed", kInt, 0, kMaxSeed, true},
    {"format", kInt, 1, kNoMax},
    {"runs_requested", kInt, 1, 100},
    {"verify", kBool},
    {"program", kText},
    {"version", kText},
    {"zlib_version", kText},
    {"compiler", kText},
    {"cpu_model", kText},
    {"architecture", kText},
    {"hypervisor", kBool},
    {"workload", kText},
    {"saved_at", kText},
};
// A run's own index field; a run's other fields are held to kThreadLists.
constexpr Rule kRunRules[] = {{"run", kInt, 1, kNoMax}};
constexpr Rule kPerCoreRules[] = {
    {"cpu", kInt, 0, kMaxCpus},
    {"score", kNum, 0, kNoMax},
    {"runs", kInt, 1, kNoMax, false, true},
};

std::string SchemaError(std::string_view path, std::string_view what) {
  return fmt::format("not of the zorvandi-bench result schema: \"{}\" {}", path, what);
}

std::string RangeText(const Rule& rule) {
  if (rule.max == kNoMax) return fmt::format("{} or more", rule.min);
  return fmt::format("{} to {}", rule.min, rule.max);
}

const char* KindText(const Rule& rule) {
  switch (rule.kind) {
    case Kind::kInteger:
      return rule.nullable ? "a whole number or null" : "a whole number";
    case Kind::kNumber:
      return rule.nullable ? "a number or null" : "a number";
    case Kind::kText:
      return rule.nullable ? "a text or null" : "a text";
    case Kind::kBoolean:
      return "true or false";
  }
  return "";
}

// One value against its rule; `path` names it in the error.
std::string CheckValue(const Json& value, const Rule& rule, std::string_view path) {
  // A null that the rule does not allow falls to the type errors below.
  if (value.is_null() && rule.nullable) return {};
  switch (rule.kind) {
    case Kind::kText:
      // A non-text value breaks to the shared "is not" error after the switch; a text is held to
      // kMaxTextField characters.
      if (!value.is_string()) break;
      if (value.get_ref<const std::string&>().size() > kMaxTextField) {
        return SchemaError(path, fmt::format("is longer than {} characters", kMaxTextField));
      }
      return {};
    case Kind::kBoolean:
      return value.is_boolean() ? std::string() : SchemaError(path, "is not true or false");
    case Kind::kInteger:
    case Kind::kNumber: {
      // A whole number must be stored as an integer, so 3.0 fails where a whole number is due,
      // while kNumber takes any number. The range is inclusive: a "seconds" of 3600 passes and
      // 3601 fails.
      if (rule.kind == Kind::kInteger ? !value.is_number_integer() : !value.is_number()) break;
      const double number = value.is_number_unsigned() ? static_cast<double>(value.get<uint64_t>())
                                                       : value.get<double>();
      if (!std::isfinite(number) || number < rule.min || number > rule.max) {
        return SchemaError(path, fmt::format("is {}, outside {}", value.dump(), RangeText(rule)));
      }
      return {};
    }
  }
  return SchemaError(path, fmt::format("is not {}", KindText(rule)));
}

// The fields of `object` that `rules` name, where present.
std::string CheckFields(const Json& object, std::span<const Rule> rules, std::string_view prefix) {
  for (const Rule& rule : rules) {
    const auto found = object.find(rule.field);
    // Only present fields are checked here; a missing field passes.
    if (found == object.end()) continue;
    const std::string path = fmt::format("{}{}", prefix, rule.field);
    if (!rule.list) {
      if (std::string error = CheckValue(*found, rule, path); !error.empty()) return error;
      continue;
    }
    // A list rule needs an array, and its error names the failing element's index, as in
    // runs[0].seeds[3].
    if (!found->is_array()) return SchemaError(path, "is not a list");
    for (std::size_t index = 0; index < found->size(); ++index) {
      const std::string item = fmt::format("{}[{}]", path, index);
      if (std::string error = CheckValue((*found)[index], rule, item); !error.empty()) return error;
    }
  }
  return {};
}

// The mean time of each stage: numbers of 0 or more.
std::string CheckStages(const Json& object, std::string_view prefix) {
  const auto stages = object.find("stage_ms");
  if (stages == object.end()) return {};
  const std::string path = fmt::format("{}stage_ms", prefix);
  if (!stages->is_object()) return SchemaError(path, "is not an object");
  // Every member of stage_ms, whatever its name, must be a number of 0 or more; which stages are
  // there is not checked.
  static constexpr Rule kStage{"", kNum};
  for (const auto& [name, value] : stages->items()) {
    const std::string item = fmt::format("{}.{}", path, name);
    if (std::string error = CheckValue(value, kStage, item); !error.empty()) return error;
  }
  return {};
}

// "clean" or "disturbed": the result's health, or the verdict of a run's.
std::string CheckHealth(const Json& object, std::string_view prefix) {
  const auto health = object.find("health");
  if (health == object.end()) return {};
  // An empty prefix means the result's own health, where the value itself is the verdict text; in
  // a run, health must be an object, and its verdict is checked when present.
  const bool run = !prefix.empty();
  const Json* verdict = &*health;
  if (run) {
    if (!health->is_object())
      return SchemaError(fmt::format("{}health", prefix), "is not an object");
    const auto found = health->find("verdict");
    if (found == health->end()) return {};
    verdict = &*found;
  }
  // Comparison with a text is false for any non-text value, so a number or null verdict fails too.
  if (*verdict == "clean" || *verdict == "disturbed") return {};
  return SchemaError(fmt::format("{}health{}", prefix, run ? ".verdict" : ""),
                     "is not \"clean\" or \"disturbed\"");
}

std::string CheckObjects(const Json& result, std::string_view field, std::span<const Rule> rules,
                         bool runs) {
  const auto list = result.find(field);
  if (list == result.end()) return {};
  // A present list must hold at least one entry; an absent one passes.
  if (!list->is_array() || list->empty()) return SchemaError(field, "is not a list of one or more");
  for (std::size_t index = 0; index < list->size(); ++index) {
    const Json& item = (*list)[index];
    const std::string prefix = fmt::format("{}[{}].", field, index);
    // The error names the entry without the trailing dot of its prefix, as runs[2].
    if (!item.is_object())
      return SchemaError(prefix.substr(0, prefix.size() - 1), "is not an object");
    std::string error = CheckFields(item, rules, prefix);
    // Runs are also held to the thread lists, the stage times and the health verdict; per-core
    // entries are held only to their own rules.
    if (error.empty() && runs) error = CheckFields(item, kThreadLists, prefix);
    if (error.empty() && runs) error = CheckStages(item, prefix);
    if (error.empty() && runs) error = CheckHealth(item, prefix);
    if (!error.empty()) return error;
  }
  return {};
}

// The whole number in `object[field]`, or -1 when there is none (the ranges
// were checked first, so counts are never negative).
double Count(const Json& object, std::string_view field) {
  const auto found = object.find(field);
  // Only integer-typed values count; a present non-integer also gives -1.
  return found != object.end() && found->is_number_integer() ? found->get<double>() : -1.0;
}

// The sum of a list of whole numbers, or -1 when there is no such list.
double Sum(const Json& object, std::string_view field) {
  const auto found = object.find(field);
  if (found == object.end() || !found->is_array()) return -1.0;
  double sum = 0.0;
  for (const Json& item : *found) {
    // Any non-number makes the whole sum -1, which turns off the comparison that uses it.
    if (!item.is_number()) return -1.0;
    sum += item.get<double>();
  }
  return sum;
}

std::string Contradiction(std::string_view what) {
  return fmt::format("contradicts itself: {}", what);
}

bool Near(double a, double b) {
  // Relative tolerance of one part in 10^9 of the larger magnitude: 1000 and 1000.0000005 differ
  // by 5e-7, within about 1e-6, so they are near; two zeros are near.
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

std::string CheckResultRanges(const Json& result) {
  if (!result.is_object()) return "not a zorvandi-bench result (not a JSON object)";
  // The initializer list builds all six results before the loop looks at any, so each check runs
  // even after an earlier one has failed; the error returned is the first in this fixed order.
  for (std::string error : {CheckFields(result, kResultRules, ""),
                            CheckFields(result, kThreadLists, ""), CheckStages(result, ""),
                            CheckHealth(result, ""), CheckObjects(result, "runs", kRunRules, true),
                            CheckObjects(result, "per_core", kPerCoreRules, false)}) {
    if (!error.empty()) return error;
  }
  return {};
}

std::string CheckResultConsistency(const Json& result) {
  const auto runs = result.find("runs");
  // Without a runs array there is nothing to compare.
  if (!result.is_object() || runs == result.end() || !runs->is_array()) return {};
  const bool per_core = result.contains("per_core");
  // With a per-core list each run is held to one thread, otherwise to "threads"; when that is
  // missing (-1), the thread check below is skipped.
  const double threads = per_core ? 1.0 : Count(result, "threads");
  double rounds = 0.0;
  std::vector<double> scores;
  bool all_scored = true;
  for (std::size_t index = 0; index < runs->size(); ++index) {
    const Json& run = (*runs)[index];
    const auto listed = run.find("rounds_per_thread");
    if (threads > 0 && listed != run.end() && static_cast<double>(listed->size()) != threads) {
      return Contradiction(
          fmt::format("run {} has {} threads, the result {}", index + 1, listed->size(), threads));
    }
    const double run_rounds = Count(run, "rounds");
    const double thread_rounds = Sum(run, "rounds_per_thread");
    // A run's rounds must equal the sum of its rounds_per_thread when both are there: 100 with
    // [60, 40] passes, 100 with [60, 30] fails.
    if (run_rounds >= 0 && thread_rounds >= 0 && run_rounds != thread_rounds) {
      return Contradiction(fmt::format("run {} counts {} rounds, its threads {}", index + 1,
                                       run_rounds, thread_rounds));
    }
    // Once any run lacks its rounds, the total becomes -1 and stays so, which turns off the check
    // against the result's own rounds; otherwise runs of 100 and 120 rounds must meet a result
    // count of 220.
    rounds = run_rounds >= 0 && rounds >= 0 ? rounds + run_rounds : -1.0;
    const auto interrupted = run.find("interrupted");
    const auto score = run.find("score");
    // A run without its score leaves the result's score unchecked.
    all_scored = all_scored && score != run.end();
    // Only numeric scores of runs not marked interrupted enter the median, so a null score adds
    // nothing.
    if (score != run.end() && score->is_number() &&
        !(interrupted != run.end() && *interrupted == true)) {
      scores.push_back(score->get<double>());
    }
  }
  if (const double total = Count(result, "rounds"); total >= 0 && rounds >= 0 && total != rounds) {
    return Contradiction(fmt::format("it counts {} rounds, its runs {}", total, rounds));
  }
  const auto score = result.find("score");
  if (score != result.end() && score->is_number() && all_scored) {
    // No value from Percentile is read as no scored, finished run, as when every run was
    // interrupted but the result still has a score.
    const std::optional<double> median = Percentile(scores, 50.0);
    if (!median) return Contradiction("it has a score but no run that finished with one");
    // Scores of 10, 12 and 30 give a median of 12, so the result's score must be near 12.
    if (!Near(score->get<double>(), *median)) {
      return Contradiction(fmt::format("its score {} is not {}, the median of its runs' scores",
                                       score->get<double>(), *median));
    }
  }
  return {};
}

std::string SchemaError(const std::string& field, const char* kind) {
  return "not of the zorvandi-bench result schema: \"" + field + "\" is not " + kind;
}

bool IsText(const nlohmann::json& json, const char* key) {
  return json.contains(key) && json[key].is_string();
}

std::string IdentityError(const nlohmann::json& json) {
  // The program name is checked before anything else, so a file from elsewhere is told apart from
  // a damaged result.
  if (!json.is_object() || !IsText(json, kProgramField) || json[kProgramField] != kProgramName) {
    return "not a zorvandi-bench result (no \"program\": \"zorvandi-bench\")";
  }
  // An unsigned format above INT64_MAX is refused here, before get<int64_t> below reads the value.
  if (!json.contains(kFormatField) || !json[kFormatField].is_number_integer() ||
      (json[kFormatField].is_number_unsigned() &&
       json[kFormatField].get<uint64_t>() > uint64_t{INT64_MAX})) {
    return SchemaError(kFormatField, "a format number");
  }
  if (const int64_t format = json[kFormatField].get<int64_t>(); format < 1) {
    return "of result format " + std::to_string(format) +
           ", older than any format a zorvandi-bench wrote";
  }
  // Formats 1 through kResultFormat are read; both out-of-range messages name the number found.
  if (const int64_t format = json[kFormatField].get<int64_t>(); format > kResultFormat) {
    return "of result format " + std::to_string(format) + ", newer than the format " +
           std::to_string(kResultFormat) + " this zorvandi-bench reads";
  }
  if (!IsText(json, kWorkloadField)) return SchemaError(kWorkloadField, "a text");
  // Checked after the format, so a newer-format file of another workload is reported as newer.
  if (const std::string workload = json[kWorkloadField]; workload != kRoundWorkload) {
    return "of another workload (\"" + workload + "\", this program's is \"" + kRoundWorkload +
           "\"): its rounds did other work, so the scores do not compare";
  }
  return {};
}

std::string CheckResult(const nlohmann::json& json) {
  std::string error = CheckResultRanges(json);
  // Consistency runs only when the ranges pass, so it may take the checked lists and counts to
  // have their types.
  return error.empty() ? CheckResultConsistency(json) : error;
}
