// The plain report, the JSON object and the progress line, from results
// made up in the test.
#include "cli/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/runner.h"

namespace {

ThreadResult MadeUpThread(uint32_t seed, int32_t rounds, double elapsed_ms, double score) {
  ThreadResult thread;
  thread.seed = seed;
  thread.round_counter = rounds;
  thread.rounds = rounds;
  thread.elapsed_ms = elapsed_ms;
  thread.score = score;
  // 10 + 1 + 20 + 9 + 4 + 6 = 50 ms a round.
  const double stage_ms[] = {10, 1, 20, 9, 4, 6};
  for (std::size_t stage = 0; stage < thread.stage_ms.size(); ++stage) {
    thread.stage_ms[stage] = stage_ms[stage] * rounds;
  }
  return thread;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(TextReport, OneThreadOneMinute) {
  BenchOptions options;
  RunResult result;
  result.threads.push_back(MadeUpThread(77, 1200, 60043, 11.9901));
  const std::string report = TextReport(options, result);
  EXPECT_TRUE(Has(report, ": 1 thread, 60 s, seeded from the uptime\n")) << report;
  EXPECT_TRUE(Has(report, "\nscore: 11.9901\n")) << report;
  EXPECT_TRUE(Has(report, "\nrounds: 1200\n")) << report;
  EXPECT_TRUE(Has(report, "\nelapsed: 60043 ms\n")) << report;
  EXPECT_FALSE(Has(report, "thread 0")) << report;
  EXPECT_FALSE(Has(report, "verify")) << report;
  // Mean milliseconds a round and share of the round.
  EXPECT_TRUE(Has(report, "\nfill           10.000   20.0%\n")) << report;
  EXPECT_TRUE(Has(report, "\nencrypt        20.000   40.0%\n")) << report;
  EXPECT_TRUE(Has(report, "\nround          50.000  100.0%\n")) << report;
}

TEST(TextReport, ThreadsSeedsScaledScoreAndVerification) {
  BenchOptions options;
  options.threads = 2;
  options.seconds = 10;
  options.seed = 42;
  options.verify = true;
  RunResult result;
  result.threads.push_back(MadeUpThread(42, 200, 10050, 11.9901));
  result.threads.push_back(MadeUpThread(43, 198, 10061, 11.8701));
  result.threads[1].mismatched_rounds = 2;
  result.threads[1].empty_rounds = 1;
  const std::string report = TextReport(options, result);
  EXPECT_TRUE(Has(report, ": 2 threads, 10 s, thread k seeded with 42 + k\n")) << report;
  EXPECT_TRUE(Has(report, "\nthread 0: score 11.9901  rounds 200  elapsed 10050 ms  seed 42\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nthread 1: score 11.8701  rounds 198  elapsed 10061 ms  seed 43\n"))
      << report;
  EXPECT_TRUE(Has(
      report, "\nscore: 23.8602 (sum of 2 threads; rounds per minute / 100, scaled from 10 s)\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nrounds: 398\n")) << report;
  EXPECT_TRUE(Has(report, "\nelapsed: 10061 ms\n")) << report;
  EXPECT_TRUE(Has(report, "\nverify: 398 rounds checked, 3 failed (2 mismatched, 1 empty)\n"))
      << report;
}

TEST(JsonReport, HoldsTheRunAndTheMachine) {
  BenchOptions options;
  options.threads = 2;
  options.seconds = 5;
  options.verify = true;
  RunResult result;
  result.threads.push_back(MadeUpThread(10, 100, 5050, 11.9901));
  result.threads.push_back(MadeUpThread(11, 90, 5070, 10.7901));
  result.threads[0].mismatched_rounds = 1;
  const MachineFacts facts{"9.8.7", "1.2.13", "GCC 12.2.0", "Some CPU", 2};
  const std::string text = JsonReport(options, result, facts);
  ASSERT_EQ(text.back(), '\n');
  const nlohmann::json json = nlohmann::json::parse(text);
  EXPECT_EQ(json["program"], "zorvandi-bench");
  EXPECT_EQ(json["version"], "9.8.7");
  EXPECT_EQ(json["zlib_version"], "1.2.13");
  EXPECT_EQ(json["compiler"], "GCC 12.2.0");
  EXPECT_EQ(json["cpu_model"], "Some CPU");
  EXPECT_EQ(json["online_cpus"], 2);
  EXPECT_EQ(json["threads"], 2);
  EXPECT_EQ(json["seconds"], 5);
  EXPECT_TRUE(json["seed"].is_null());
  EXPECT_EQ(json["seeds"], nlohmann::json({10, 11}));
  EXPECT_EQ(json["rounds_per_thread"], nlohmann::json({100, 90}));
  EXPECT_EQ(json["elapsed_ms_per_thread"], nlohmann::json({5050.0, 5070.0}));
  EXPECT_EQ(json["score_per_thread"], nlohmann::json({11.9901, 10.7901}));
  EXPECT_EQ(json["rounds"], 190);
  EXPECT_DOUBLE_EQ(json["score"].get<double>(), 11.9901 + 10.7901);
  EXPECT_EQ(json["score_text"], "22.7802");
  EXPECT_EQ(json["verify"], true);
  EXPECT_EQ(json["errors"], 1);
  const nlohmann::json stages = {{"fill", 10.0},    {"image", 1.0},      {"encrypt", 20.0},
                                 {"compress", 9.0}, {"decompress", 4.0}, {"decrypt", 6.0}};
  EXPECT_EQ(json["stage_ms"], stages);
}

TEST(JsonReport, NoErrorCountWithoutVerification) {
  BenchOptions options;
  options.seed = 5;
  RunResult result;
  result.threads.push_back(MadeUpThread(5, 10, 60001, 0.0901));
  const nlohmann::json json =
      nlohmann::json::parse(JsonReport(options, result, MachineFacts{"1.0.0", "z", "c", "m", 1}));
  EXPECT_EQ(json["seed"], 5);
  EXPECT_EQ(json["verify"], false);
  EXPECT_TRUE(json["errors"].is_null());
}

TEST(ProgressLine, RateOverTheLastSecondsAndTimeLeft) {
  ProgressLine line(10);
  EXPECT_EQ(line.Update(0, 500), "rounds 0  elapsed 0.5 s  rate 0.0 rounds/s  left 9.5 s");
  EXPECT_EQ(line.Update(20, 2000), "rounds 20  elapsed 2.0 s  rate 10.0 rounds/s  left 8.0 s");
  EXPECT_EQ(line.Update(30, 3000), "rounds 30  elapsed 3.0 s  rate 10.0 rounds/s  left 7.0 s");
  // From here the rate counts only the last three seconds or so: 60 rounds
  // between 3.0 s and 6.0 s.
  EXPECT_EQ(line.Update(90, 6000), "rounds 90  elapsed 6.0 s  rate 20.0 rounds/s  left 4.0 s");
  // Past the end, the last rounds are finishing: 30 rounds in 4.4 s.
  EXPECT_EQ(line.Update(120, 10400), "rounds 120  elapsed 10.4 s  rate 6.8 rounds/s  left 0.0 s");
}

}  // namespace
