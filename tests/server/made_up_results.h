// Results to upload, made by hand with what a zorvandi-bench result must
// hold, so that each case states its scores plainly; the host facts are
// there as the program writes them, for the server to leave behind.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

struct MadeUpResult {
  std::string cpu_model = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  std::vector<double> runs{100.0};
  std::string health = "clean";
  int threads = 1;
  std::string started_at = "2026-12-13T05:00:00Z";
  std::optional<std::string> architecture = "x86_64";
  std::optional<bool> hypervisor = false;
  std::string host_name = "c12.cluster.example";
  std::string kernel = "6.1.0-28-amd64";
  std::string node;    // Slurm's
  std::string job_id;  // Slurm's
  int format = 1;
};

inline double MedianOf(std::vector<double> scores) {
  std::sort(scores.begin(), scores.end());
  const std::size_t middle = scores.size() / 2;
  return scores.size() % 2 == 1 ? scores[middle] : (scores[middle - 1] + scores[middle]) / 2.0;
}

inline nlohmann::ordered_json MadeUpJson(const MadeUpResult& made) {
  nlohmann::ordered_json json;
  json["program"] = "zorvandi-bench";
  json["version"] = "0.1.0";
  json["zlib_version"] = "1.2.13";
  json["compiler"] = "GCC 12.2.0";
  json["cpu_model"] = made.cpu_model;
  json["online_cpus"] = 12;
  json["threads"] = made.threads;
  json["stage_ms"] = {{"fill", 1.0},      {"image", 0.25},      {"encrypt", 8.75},
                      {"compress", 33.0}, {"decompress", 0.75}, {"decrypt", 8.25}};
  json["format"] = made.format;
  json["workload"] = "zorvandi-round/1";
  json["interrupted"] = false;
  json["health"] = made.health;
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < made.runs.size(); ++i) {
    runs.push_back(
        {{"run", i + 1}, {"score", made.runs[i]}, {"health", {{"verdict", made.health}}}});
  }
  json["runs"] = runs;
  json["score"] = MedianOf(made.runs);
  if (made.architecture) json["architecture"] = *made.architecture;
  if (made.hypervisor) json["hypervisor"] = *made.hypervisor;
  json["started_at"] = made.started_at;
  json["host"] = {{"name", made.host_name}, {"kernel", made.kernel}, {"cpus", "0-11"}};
  if (!made.node.empty()) json["host"]["node"] = made.node;
  if (!made.job_id.empty()) json["host"]["job_id"] = made.job_id;
  return json;
}

inline std::string MadeUpText(const MadeUpResult& made) { return MadeUpJson(made).dump(2) + "\n"; }

// A result of the common group with the given single run's score, started
// at second `n` of the day (so each is a different upload).
inline std::string ScoredResult(double score, int n, std::string health = "clean") {
  MadeUpResult made;
  made.runs = {score};
  made.health = std::move(health);
  char started[32];
  std::snprintf(started, sizeof started, "2026-12-13T%02d:%02d:%02dZ", n / 3600 % 24, n / 60 % 60,
                n % 60);
  made.started_at = started;
  return MadeUpText(made);
}
