#include "results/history_reader.h"

#include <nlohmann/json.hpp>

#include "results/field_reader.h"
#include "results/json_input.h"
#include "results/plural.h"
#include "results/record_reader.h"
#include "results/result_checks.h"
#include "results/result_fields.h"

namespace {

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

// What the history's picture needs, from a line that is a result of this
// program's format and workload with these fields; a line that is not is
// listed but not drawn.
void ReadPictureFields(const nlohmann::json& json, HistoryEntry& entry) {
  if (!IdentityError(json).empty()) return;
  FieldReader reader;
  ResultRecord saved;
  LoadedRecord newer;
  HistoryPicture picture;
  if (!ReadSavedAt(json, reader, saved) || !ReadNewerFields(json, reader, newer) ||
      !reader.Read(json, kCpuModelField, kCpuModelField, picture.cpu_model) ||
      !reader.Read(json, kThreadsField, kThreadsField, picture.threads) ||
      !reader.ReadNullable(json, kScoreField, kScoreField, picture.score)) {
    return;
  }
  picture.saved_at = saved.saved_at;
  picture.window = newer.source == kWindowSource;
  picture.host = newer.host;
  picture.clean = HealthText(json) == kClean;
  picture.per_core = json.contains(kPerCoreField);
  entry.picture = std::move(picture);
}

}  // namespace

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
  ReadPictureFields(result, entry);
  return read;
}
