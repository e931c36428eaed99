#include "results/fleet_reader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <span>
#include <vector>

#include "results/comparison_reader.h"
#include "results/json_input.h"
#include "results/result_checks.h"
#include "results/result_fields.h"
#include "results/where_and_when.h"

namespace {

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

}  // namespace

LoadedFleetHost FleetHostOf(const JsonInput& input, std::string label) {
  LoadedFleetHost loaded;
  const nlohmann::json& json = input.value;
  const LoadedResult read = ResultOf(input, label);
  const ComparedResult& figures = read.result;
  loaded.error = read.error;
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
