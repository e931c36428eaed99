/*
 * Writes a FleetReport as indented JSON ending in a newline, using ordered_json so keys appear in
 * the order they are set. Absent values become null rather than empty: a kNone verdict, an empty
 * node name, and a group's core statistics when it has no core members.
 */
#include "results/fleet_json.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The version of the fleet object's layout; raised when a field changes its
// meaning, never for added fields.
constexpr int kFleetFormat = 1;

Json Verdict(FleetVerdict verdict) {
  return verdict == FleetVerdict::kNone ? Json() : Json(std::string(FleetVerdictName(verdict)));
}

Json Node(const std::string& node) { return node.empty() ? Json() : Json(node); }

Json StatsJson(const FleetGroupStats& stats) {
  return {{"members", stats.members},     {"judged_members", stats.judged_members},
          {"median", stats.median},       {"spread", stats.spread},
          {"threshold", stats.threshold}, {"judged", stats.judged}};
}

// Each standing adds the same keys after the identifying ones, so host and core entries read
// alike.
void AddStanding(const FleetStanding& standing, Json& json) {
  json["score"] = standing.score;
  json["runs"] = standing.runs;
  json["own_spread"] = standing.own_spread;
  json["distance"] = standing.distance;
  json["relative_distance"] = standing.relative_distance;
  json["limit"] = standing.limit;
  json["disturbed"] = standing.disturbed;
  json["verdict"] = Verdict(standing.verdict);
}

Json GroupJson(const FleetGroup& group) {
  Json json;
  json["cpu_model"] = group.key.cpu_model;
  json["online_cpus"] = group.key.online_cpus;
  json["threads"] = group.key.threads;
  json["workload"] = group.key.workload;
  json["version"] = group.key.version;
  json["hosts"] = StatsJson(group.hosts);
  json["cores"] = group.cores.members > 0 ? StatsJson(group.cores) : Json();
  return json;
}

}  // namespace

std::string FleetJson(const FleetReport& report, std::size_t results) {
  Json json;
  json["program"] = "zorvandi-bench";
  json["fleet_format"] = kFleetFormat;
  json["rule"] = std::string(kFleetRule);
  // The results count is the caller's and is written as given, not derived from the report.
  json["results"] = results;
  json["flagged"] = report.AnyFlagged();
  Json groups = Json::array();
  for (const FleetGroup& group : report.groups) groups.push_back(GroupJson(group));
  json["groups"] = groups;
  Json hosts = Json::array();
  for (const FleetHost& host : report.hosts) {
    // group is the index into the groups array written above, which keeps the report's key order.
    Json entry = {{"host", host.host}, {"node", Node(host.node)}, {"group", host.group}};
    AddStanding(host.standing, entry);
    hosts.push_back(entry);
  }
  json["hosts"] = hosts;
  Json cores = Json::array();
  for (const FleetCore& core : report.cores) {
    Json entry = {
        {"host", core.host}, {"node", Node(core.node)}, {"group", core.group}, {"cpu", core.cpu}};
    // Core entries differ from host entries only by the cpu key.
    AddStanding(core.standing, entry);
    cores.push_back(entry);
  }
  json["cores"] = cores;
  json["missing"] = report.missing;
  return json.dump(2) + "\n";
}
