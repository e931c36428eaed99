#include "cli/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "bench/round.h"
#include "bench/text.h"
#include "cli/options.h"
#include "cli/runner.h"
#include "cli/system_info.h"

namespace {

constexpr std::array<std::string_view, kRoundStageCount> kStageNames = {
    "fill", "image", "encrypt", "compress", "decompress", "decrypt"};

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

std::string Plural(int64_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string HeadLine(const BenchOptions& options) {
  std::string line = std::string("zorvandi-bench ") + ProgramVersion() + ": " +
                     Plural(options.threads, "thread") + ", " + std::to_string(options.seconds) +
                     " s, ";
  if (!options.seed) {
    line += "seeded from the uptime";
  } else if (options.threads == 1) {
    line += "seed " + std::to_string(*options.seed);
  } else {
    line += "thread k seeded with " + std::to_string(*options.seed) + " + k";
  }
  return line + "\n";
}

std::string ScoreLine(const BenchOptions& options, const RunResult& result) {
  std::string notes;
  if (options.threads > 1) notes = "sum of " + Plural(options.threads, "thread");
  if (options.seconds != 60) {
    if (!notes.empty()) notes += "; ";
    notes += "rounds per minute / 100, scaled from " + std::to_string(options.seconds) + " s";
  }
  std::string line = "score: " + ScoreText(result.TotalScore());
  if (!notes.empty()) line += " (" + notes + ")";
  return line + "\n";
}

double LongestElapsedMs(const RunResult& result) {
  double longest = 0.0;
  for (const ThreadResult& thread : result.threads) longest = std::max(longest, thread.elapsed_ms);
  return longest;
}

std::string StageTable(const RunResult& result) {
  const std::array<double, kRoundStageCount> mean = result.MeanStageMs();
  double round_ms = 0.0;
  for (const double ms : mean) round_ms += ms;
  std::string table = "stage        ms/round   share\n";
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    const double share = round_ms > 0.0 ? 100.0 * mean[stage] / round_ms : 0.0;
    table += Format("%-10s %10.3f  %5.1f%%\n", std::string(kStageNames[stage]).c_str(), mean[stage],
                    share);
  }
  table += Format("%-10s %10.3f  %5.1f%%\n", "round", round_ms, round_ms > 0.0 ? 100.0 : 0.0);
  return table;
}

// Milliseconds to the microsecond: enough for a stage of a round, and stable
// to read.
double ToMicroseconds(double ms) { return std::round(ms * 1000.0) / 1000.0; }

}  // namespace

std::string ScoreText(double score) {
  const Text text = NumberToText(score);
  return std::string(text.data(), text.size());
}

std::string TextReport(const BenchOptions& options, const RunResult& result) {
  std::string report = HeadLine(options);
  if (result.threads.size() > 1) {
    for (std::size_t index = 0; index < result.threads.size(); ++index) {
      const ThreadResult& thread = result.threads[index];
      report +=
          Format("thread %zu: score %s  rounds %d  elapsed %.0f ms  seed %u\n", index,
                 ScoreText(thread.score).c_str(), thread.rounds, thread.elapsed_ms, thread.seed);
    }
  }
  report += ScoreLine(options, result);
  report += "rounds: " + std::to_string(result.TotalRounds()) + "\n";
  report += Format("elapsed: %.0f ms\n", LongestElapsedMs(result));
  if (options.verify) {
    int64_t mismatched = 0;
    int64_t empty = 0;
    for (const ThreadResult& thread : result.threads) {
      mismatched += thread.mismatched_rounds;
      empty += thread.empty_rounds;
    }
    report += "verify: " + Plural(result.TotalRounds(), "round") + " checked, " +
              std::to_string(result.FailedRounds()) + " failed (" + std::to_string(mismatched) +
              " mismatched, " + std::to_string(empty) + " empty)\n";
  }
  report += '\n';
  report += StageTable(result);
  return report;
}

std::string JsonReport(const BenchOptions& options, const RunResult& result,
                       const MachineFacts& facts) {
  nlohmann::ordered_json json;
  json["program"] = "zorvandi-bench";
  json["version"] = facts.version;
  json["zlib_version"] = facts.zlib_version;
  json["compiler"] = facts.compiler;
  json["cpu_model"] = facts.cpu_model;
  json["online_cpus"] = facts.online_cpus;
  json["threads"] = options.threads;
  json["seconds"] = options.seconds;
  json["seed"] = options.seed ? nlohmann::ordered_json(*options.seed) : nlohmann::ordered_json();
  nlohmann::ordered_json seeds = nlohmann::ordered_json::array();
  nlohmann::ordered_json rounds = nlohmann::ordered_json::array();
  nlohmann::ordered_json elapsed = nlohmann::ordered_json::array();
  nlohmann::ordered_json scores = nlohmann::ordered_json::array();
  for (const ThreadResult& thread : result.threads) {
    seeds.push_back(thread.seed);
    rounds.push_back(thread.rounds);
    elapsed.push_back(thread.elapsed_ms);
    scores.push_back(thread.score);
  }
  json["seeds"] = seeds;
  json["rounds_per_thread"] = rounds;
  json["elapsed_ms_per_thread"] = elapsed;
  json["score_per_thread"] = scores;
  json["rounds"] = result.TotalRounds();
  // The score as a number, and as the exact text the window would show.
  json["score"] = result.TotalScore();
  json["score_text"] = ScoreText(result.TotalScore());
  json["verify"] = options.verify;
  json["errors"] =
      options.verify ? nlohmann::ordered_json(result.FailedRounds()) : nlohmann::ordered_json();
  nlohmann::ordered_json stages = nlohmann::ordered_json::object();
  const std::array<double, kRoundStageCount> mean = result.MeanStageMs();
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    stages[std::string(kStageNames[stage])] = ToMicroseconds(mean[stage]);
  }
  json["stage_ms"] = stages;
  return json.dump(2) + "\n";
}
