#include "server/upload.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "results/comparison_reader.h"
#include "results/json_input.h"
#include "server/groups.h"
#include "server/secrets.h"

namespace {

using Json = nlohmann::json;

ReadUpload Problem(UploadProblem problem, std::string error) {
  ReadUpload read;
  read.problem = problem;
  read.error = std::move(error);
  return read;
}

// Text the bounded reader refused, or JSON that is not one of our results;
// any other error is a result that is wrong.
bool IsNotAResult(const JsonInput& input, const std::string& error) {
  return !input.error.empty() || error.starts_with("not a zorvandi-bench result");
}

std::vector<std::string> ReasonsOf(const std::string& joined) {
  std::vector<std::string> reasons;
  std::size_t from = 0;
  while (from < joined.size()) {
    const std::size_t end = std::min(joined.find("; ", from), joined.size());
    if (end > from) reasons.push_back(joined.substr(from, end - from));
    from = end + 2;
  }
  return reasons;
}

bool IsArchitecture(const std::string& text) {
  if (text.empty() || text.size() > kMaxArchitectureBytes) return false;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-') return false;
  }
  return true;
}

// The fields outside what the comparison reader takes: the CPU count, the
// workload, the compiler, the architecture, the hypervisor and the day the
// runs began (never the time of day, which with the rest could single out
// a machine's owner less than it helps anyone).
std::string ReadOwnFields(const Json& json, StoredResult& result, std::string& started_at) {
  result.online_cpus = json.at("online_cpus").get<int32_t>();
  result.workload = json.at("workload").get<std::string>();
  if (json.contains("compiler") && json["compiler"].is_string()) {
    result.compiler = json["compiler"].get<std::string>();
  }
  if (json.contains("architecture")) {
    if (!json["architecture"].is_string() || !IsArchitecture(json["architecture"])) {
      return "\"architecture\" is not a machine name such as \"x86_64\"";
    }
    result.architecture = json["architecture"].get<std::string>();
  }
  if (json.contains("hypervisor")) {
    if (!json["hypervisor"].is_boolean()) return "\"hypervisor\" is not true or false";
    result.hypervisor = json["hypervisor"].get<bool>();
  }
  if (json.contains("started_at") && json["started_at"].is_string()) {
    started_at = json["started_at"].get<std::string>();
    // "2026-12-13T05:30:12Z": the day is the first ten characters.
    if (started_at.size() >= 10) result.ran_on = started_at.substr(0, 10);
  }
  return {};
}

std::string ContentHash(const StoredResult& r, const std::string& started_at) {
  const Json canonical{{"cpu_model", r.cpu_model},
                       {"architecture", r.architecture},
                       {"online_cpus", r.online_cpus},
                       {"threads", r.threads},
                       {"per_core", r.per_core},
                       {"workload", r.workload},
                       {"version", r.version},
                       {"compiler", r.compiler},
                       {"score", r.score},
                       {"run_scores", r.run_scores},
                       {"rounds", r.rounds},
                       {"verdict", r.verdict},
                       {"started_at", started_at}};
  return Sha256Hex(canonical.dump());
}

}  // namespace

ReadUpload ReadUploadedResult(std::string_view body) {
  const JsonInput input = ParseJsonInput(body);
  const LoadedResult loaded = ResultOf(input, "upload");
  if (!loaded.error.empty()) {
    return Problem(IsNotAResult(input, loaded.error) ? UploadProblem::kNotAResult
                                                     : UploadProblem::kContradicts,
                   loaded.error);
  }
  if (!input.value.contains("online_cpus") || !input.value["online_cpus"].is_number_integer()) {
    return Problem(UploadProblem::kContradicts, "\"online_cpus\" is not a whole number");
  }
  const ComparedResult& compared = loaded.result;
  // A run under a CPU emulator measured the emulator: ranking it beside
  // machines of its CPU would mislead both.
  if (compared.emulated) {
    return Problem(UploadProblem::kContradicts,
                   "the result ran under a CPU emulator, whose speed is not the CPU's");
  }
  ReadUpload read;
  StoredResult& result = read.result;
  result.cpu_model = compared.cpu_model;
  result.threads = compared.threads;
  result.per_core = compared.per_core;
  result.version = compared.version;
  result.score = compared.score;
  result.run_scores = compared.run_scores;
  result.rounds = compared.rounds;
  result.verdict = compared.health;
  result.reasons = ReasonsOf(compared.health_reason);
  result.effective_speed = compared.effective_speed;
  std::string started_at;
  if (std::string error = ReadOwnFields(input.value, result, started_at); !error.empty()) {
    return Problem(UploadProblem::kContradicts,
                   "not of the zorvandi-bench result schema: " + error);
  }
  result.group_key = GroupKeyOf(result);
  read.content_hash = ContentHash(result, started_at);
  return read;
}
