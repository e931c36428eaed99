/*
 * Turns the JSON text of a saved result into the ComparedResult a comparison needs, or into a
 * one-line error. ParseResult runs its checks in a fixed order (JSON, program, format, workload,
 * text fields, threads, stage times, runs, score, interruption), and the first one that fails sets
 * the error and returns. ReadResultFile only reads the bytes and labels them with the file's name
 * before handing them to ParseResult.
 */
#include "cli/result_file.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/round.h"
#include "cli/report.h"

namespace {

using Json = nlohmann::json;

bool IsText(const Json& json, const char* key) {
  return json.contains(key) && json[key].is_string();
}

}  // namespace

LoadedResult ParseResult(std::string_view text, std::string label) {
  LoadedResult loaded;
  ComparedResult& result = loaded.result;
  result.label = std::move(label);
  // With exceptions off, malformed or empty text yields a discarded value instead of throwing.
  const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    loaded.error = "not JSON";
    return loaded;
  }
  if (!json.is_object() || !IsText(json, "program") || json["program"] != "zorvandi-bench") {
    loaded.error = "not a zorvandi-bench result (no \"program\": \"zorvandi-bench\")";
    return loaded;
  }
  // Sets the schema error and returns a copy of `loaded`, which may already hold the label and
  // some stage times or run scores.
  const auto missing = [&loaded](const std::string& field, const char* kind) {
    loaded.error = "not of the zorvandi-bench result schema: \"" + field + "\" is not " + kind;
    return loaded;
  };
  if (!json.contains("format") || !json["format"].is_number_integer() ||
      json["format"].get<int64_t>() < 1) {
    return missing("format", "a format number");
  }
  // Older formats, from 1 up, are read; only a newer one is refused, e.g. format 3 when
  // kResultFormat is 2.
  if (const int64_t format = json["format"].get<int64_t>(); format > kResultFormat) {
    loaded.error = "of result format " + std::to_string(format) + ", newer than the format " +
                   std::to_string(kResultFormat) + " this zorvandi-bench reads";
    return loaded;
  }
  if (!IsText(json, "workload")) return missing("workload", "a text");
  if (const std::string workload = json["workload"]; workload != kRoundWorkload) {
    loaded.error = "of another workload (\"" + workload + "\", this program's is \"" +
                   kRoundWorkload + "\"): its rounds did other work, so the scores do not compare";
    return loaded;
  }
  for (const char* field : {"cpu_model", "version", "zlib_version", "health"}) {
    if (!IsText(json, field)) return missing(field, "a text");
  }
  if (!json.contains("threads") || !json["threads"].is_number_integer()) {
    return missing("threads", "a whole number");
  }
  if (!json.contains("stage_ms") || !json["stage_ms"].is_object()) {
    return missing("stage_ms", "an object");
  }
  // Each of the kRoundStageCount stages must be present under its StageName; other keys in
  // stage_ms are ignored.
  for (int stage = 0; stage < kRoundStageCount; ++stage) {
    const std::string name(StageName(static_cast<RoundStage>(stage)));
    const Json& stages = json["stage_ms"];
    if (!stages.contains(name) || !stages[name].is_number()) {
      return missing("stage_ms." + name, "a number");
    }
    result.stage_ms[static_cast<std::size_t>(stage)] = stages[name].get<double>();
  }
  if (!json.contains("runs") || !json["runs"].is_array()) return missing("runs", "a list");
  // A null score passes the schema check only to be refused below as an interrupted run.
  if (!json.contains("score") || !(json["score"].is_number() || json["score"].is_null())) {
    return missing("score", "a number or null");
  }
  // Only a boolean true marks the run interrupted; a missing or non-boolean field counts as not
  // interrupted.
  const bool interrupted = json.contains("interrupted") && json["interrupted"].is_boolean() &&
                           json["interrupted"].get<bool>();
  if (interrupted || json["score"].is_null()) {
    loaded.error = "an interrupted run, which claims no score";
    return loaded;
  }
  for (std::size_t index = 0; index < json["runs"].size(); ++index) {
    const Json& run = json["runs"][index];
    if (!run.is_object() || !run.contains("score") || !run["score"].is_number()) {
      return missing("runs[" + std::to_string(index) + "].score", "a number");
    }
    result.run_scores.push_back(run["score"].get<double>());
  }
  result.cpu_model = json["cpu_model"];
  result.version = json["version"];
  result.zlib_version = json["zlib_version"];
  result.health = json["health"];
  result.threads = json["threads"].get<int32_t>();
  result.score = json["score"].get<double>();
  return loaded;
}

LoadedResult ReadResultFile(const std::filesystem::path& file) {
  // The label is the last path component only, so files of the same name in different folders
  // share a label.
  const std::string label = file.filename().string();
  std::error_code error;
  // The error_code overload keeps this from throwing; if the check itself fails it returns false
  // and the open below reports the problem.
  if (std::filesystem::is_directory(file, error)) {
    LoadedResult loaded;
    loaded.error = "cannot read it: " + std::string(std::strerror(EISDIR));
    return loaded;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    LoadedResult loaded;
    loaded.error = "cannot read it: " + std::string(std::strerror(errno));
    return loaded;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Only a read failure counts here; an empty file passes and is refused by ParseResult as not
  // JSON.
  if (in.bad()) {
    LoadedResult loaded;
    loaded.error = "cannot read it: " + std::string(std::strerror(errno));
    return loaded;
  }
  return ParseResult(text.str(), label);
}
