// Result files of made-up hosts for the tests of `zorvandi-bench fleet`:
// hand-made JSON with only what a result of this program must hold, so that
// each case states its hosts' scores plainly.
#pragma once

#include <algorithm>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "bench/round.h"

struct MadeUpHost {
  std::string name;
  std::vector<double> runs;  // run scores; with `cores`, left empty
  std::string node;          // Slurm's name; empty: not run by Slurm
  std::string health = "clean";
  std::string cpu_model = "AMD EPYC 7B13";
  // Per-core: each CPU with its run scores.
  std::vector<std::pair<int, std::vector<double>>> cores;
  std::string started_at = "2026-12-13T05:00:00Z";
  std::string workload = kRoundWorkload;
  int format = 1;
};

inline MadeUpHost Host(std::string name, std::vector<double> runs) {
  MadeUpHost host;
  host.name = std::move(name);
  host.runs = std::move(runs);
  return host;
}

inline nlohmann::ordered_json MadeUpRun(std::size_t number, double score) {
  return {{"run", number}, {"score", score}, {"health", {{"verdict", "clean"}}}};
}

inline std::string MadeUpResultJson(const MadeUpHost& host) {
  nlohmann::ordered_json json;
  json["program"] = "zorvandi-bench";
  json["version"] = "0.1.0";
  json["zlib_version"] = "1.2.13";
  json["cpu_model"] = host.cpu_model;
  json["online_cpus"] = 16;
  json["threads"] = host.cores.empty() ? 16 : 1;
  json["stage_ms"] = {{"fill", 1.0},      {"image", 0.25},      {"encrypt", 8.75},
                      {"compress", 33.0}, {"decompress", 0.75}, {"decrypt", 8.25}};
  json["format"] = host.format;
  json["workload"] = host.workload;
  json["interrupted"] = false;
  json["health"] = host.health;
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  std::vector<double> scores = host.runs;
  nlohmann::ordered_json per_core = nlohmann::ordered_json::array();
  for (const auto& [cpu, core_runs] : host.cores) {
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    for (const double score : core_runs) {
      scores.push_back(score);
      numbers.push_back(scores.size());
    }
    per_core.push_back({{"cpu", cpu}, {"score", core_runs.front()}, {"runs", numbers}});
  }
  for (std::size_t index = 0; index < scores.size(); ++index) {
    runs.push_back(MadeUpRun(index + 1, scores[index]));
  }
  json["runs"] = runs;
  // The headline score is the median of the runs', as the program writes it.
  std::vector<double> sorted = scores;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  json["score"] = sorted.empty()            ? 0.0
                  : sorted.size() % 2 == 1 ? sorted[middle]
                                           : (sorted[middle - 1] + sorted[middle]) / 2.0;
  if (!host.cores.empty()) json["per_core"] = per_core;
  json["started_at"] = host.started_at;
  json["host"] = {{"name", host.name}, {"kernel", "6.1.0-28-amd64"}, {"cpus", "0-15"}};
  if (!host.node.empty()) json["host"]["node"] = host.node;
  return json.dump(2) + "\n";
}
