/*
 * Fills the ComparedResult that a comparison reads, by one of two paths. ComparedOf copies it from
 * a ResultRecord made in this process. ResultOf and ParseResult read it from JSON, running the
 * input's own error, IdentityError, CheckResult and ReadFigures in that order. Both paths end by
 * gathering the verdict rules' extra figures, from the record in JudgedFiguresOf or from the JSON
 * in ReadJudgedFigures, so either source fills the same fields.
 */
#include "results/comparison_reader.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "bench/round.h"
#include "measure/run_texts.h"
#include "measure/statistics.h"
#include "results/json_input.h"
#include "results/result_checks.h"
#include "results/result_fields.h"
#include "results/result_json.h"

namespace {

// The disturbed runs' reasons, "; " between, as the verdict rules quote them.
void AddReason(std::string& reasons, const std::string& reason) {
  // A reason already found in the text, even inside a longer reason, is not added again, so runs
  // that share a reason name it once; the first reason goes in with no separator.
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
  // Reasons are gathered run by run in run order, each once.
  for (const RunRecord& run : record.series.runs) {
    for (const std::string& reason : run.verdict.reasons) AddReason(result.health_reason, reason);
  }
  result.effective_speed = record.Figures().effective_speed;
}

// What the verdict rules need beside the score, where the result holds it:
// older results lack the effective speed and the reasons.
void ReadJudgedFigures(const nlohmann::json& json, ComparedResult& result) {
  // Each figure is read only when it is present with the right type; otherwise the ComparedResult
  // default stays, such as 60 seconds, so results without these fields still load.
  if (json.contains(kSecondsField) && json[kSecondsField].is_number_integer()) {
    result.seconds = json[kSecondsField].get<int32_t>();
  }
  // Per-core is inferred from the field being a list, not from a flag; absence or any other type
  // means false.
  result.per_core = json.contains(kPerCoreField) && json[kPerCoreField].is_array();
  // Only a JSON true sets emulated; a missing field or any other value leaves it false.
  result.emulated = json.contains(kEmulatedField) && json[kEmulatedField] == true;
  if (json.contains("rounds") && json["rounds"].is_number_integer()) {
    result.rounds = json["rounds"].get<int64_t>();
  }
  if (json.contains(kEffectiveSpeedField) && json[kEffectiveSpeedField].is_object() &&
      json[kEffectiveSpeedField].contains(kMedianField) &&
      json[kEffectiveSpeedField][kMedianField].is_number()) {
    result.effective_speed = json[kEffectiveSpeedField][kMedianField].get<double>();
  }
  // Iterated without a type check because ReadFigures rejects a result whose runs field is not a
  // list before it calls here. Runs without a health object or a reasons list are skipped.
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
  // An interrupted run or a null score is refused only after the field types are checked, so a
  // malformed interrupted result is reported by its schema error instead.
  const bool interrupted = json.contains(kInterruptedField) &&
                           json[kInterruptedField].is_boolean() &&
                           json[kInterruptedField].get<bool>();
  if (interrupted || json[kScoreField].is_null()) {
    return "an interrupted run, which claims no score";
  }
  // The first run without a numeric score is named by its field path with the index in brackets.
  // On such an error, run_scores and stage_ms may already be partly filled; only the non-empty
  // message tells the caller.
  for (std::size_t index = 0; index < json[kRunsField].size(); ++index) {
    const nlohmann::json& run = json[kRunsField][index];
    if (!run.is_object() || !run.contains(kScoreField) || !run[kScoreField].is_number()) {
      return SchemaError(std::string(kRunsField) + "[" + std::to_string(index) + "]." + kScoreField,
                         "a number");
    }
    result.run_scores.push_back(run[kScoreField].get<double>());
  }
  // The texts and numbers are copied only once every check has passed.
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

ComparedResult ComparedOf(const ResultRecord& record, std::string label) {
  ComparedResult result;
  result.label = std::move(label);
  result.cpu_model = record.facts.cpu_model;
  result.threads = record.options.threads;
  result.version = record.facts.version;
  result.zlib_version = record.facts.zlib_version;
  result.run_scores = record.series.Scores();
  // A record without a score gets 0.0 here, and health is one of the two words kClean or
  // kDisturbed, chosen by Clean().
  result.score = record.Score().value_or(0.0);
  result.stage_ms = StageMicroseconds(record.series.AllThreads());
  result.health = record.Clean() ? kClean : kDisturbed;
  JudgedFiguresOf(record, result);
  return result;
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
