// The plain report, the JSON object and the progress line, from results
// made up in the test.
#include "cli/text_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>

#include "bench/round.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "measure/health.h"
#include "measure/run_series.h"
#include "measure/runner.h"
#include "options_report.h"
#include "results/comparison_reader.h"
#include "results/result_json.h"

namespace {

// Only the round times, wall time and CPU time follow from rounds. elapsed_ms and score are taken
// as given, so a test can set them apart from the round count.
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
    // stage_ms holds totals over all rounds, and the report divides by rounds for its mean: fill
    // is 10 ms of a 50 ms round, 20 %.
    thread.stage_ms[stage] = stage_ms[stage] * rounds;
  }
  thread.round_ms.assign(static_cast<std::size_t>(rounds), 50.0);
  thread.wall_ms = 50.0 * rounds;
  // A CPU time of 99 % of the wall time makes the thread look almost always on the CPU.
  thread.cpu_ms = 0.99 * thread.wall_ms;
  return thread;
}

// A finished run of one thread, with the health figures of a quiet machine.
RunRecord MadeUpRun(double score, int32_t rounds = 100) {
  RunRecord run;
  // Elapsed is 5000 + rounds, so 100 rounds give 5100 ms and three such runs give the 15300 ms
  // checked below.
  run.result.threads.push_back(MadeUpThread(1, rounds, 5000 + rounds, score));
  run.health.thread_cpu_share = {0.995};
  run.health.other_busy_cpus = 0.1;
  run.health.steal_share = 0.0;
  run.health.throttle_events = 0;
  // Minimum, median and maximum in MHz, then the sample count, which the report prints as
  // "2900/2950/3000 MHz" and the JSON as "samples" 12.
  run.health.clock = ClockRange{2900, 2950, 3000, 12};
  run.health.drift = -0.012;
  // The verdict comes from JudgeHealth, not set by hand, so these quiet figures must judge as
  // clean, as the reports check.
  run.verdict = JudgeHealth(run.health);
  return run;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Default options: one thread, 60 s and no seed, hence "seeded from the uptime". A single thread
// gets no per-thread lines.
TEST(TextReport, OneThreadOneMinute) {
  BenchOptions options;
  RunResult result;
  result.threads.push_back(MadeUpThread(77, 1200, 60043, 11.9901));
  // The overload in options_report.h wraps this RunResult as a single run whose health was not
  // measured.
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

// The two thread scores are summed, 11.9901 + 11.8701 = 23.8602. Rounds add up to 200 + 198 = 398,
// and elapsed is the longer thread's 10061 ms. The failed rounds are 2 mismatched + 1 empty = 3.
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

// No seed was given, so "seed" is null while "seeds" lists each thread's own. "errors" counts the
// one mismatched round. "stage_ms" holds means per round, not the totals MadeUpThread stores.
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
  // The JSON text ends in a line break, checked before it is parsed.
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

// With --verify off, "errors" is null rather than 0.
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

// A ten-second run: time left is 10 s minus elapsed, shown as 0.0 s once past the end. Until 3 s
// the rate is all rounds over all time: 20 / 2.0 = 10 and 30 / 3.0 = 10. With no rounds yet, the
// rate shows 0.0.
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

// One slow round among 100 leaves the median and both percentiles at 50 ms, while the rate
// sparkline still shows it.
TEST(TextReport, RoundTimesRateAndHealthOfARun) {
  BenchOptions options;
  options.seconds = 5;
  SeriesResult series;
  series.runs.push_back(MadeUpRun(11.9901));
  series.runs[0].result.threads[0].round_ms[10] = 60.0;  // one slow round
  const std::string report = TextReport(options, series);
  EXPECT_TRUE(Has(report, "\nscore: 11.9901 (rounds per minute / 100, scaled from 5 s)\n"))
      << report;
  EXPECT_TRUE(Has(report,
                  "\nround time: median 50.000 ms, 5th percentile 50.000 ms, 95th percentile "
                  "50.000 ms\n"))
      << report;
  // The slow round is the 11th of 100: the fifth of 40 slices dips by its
  // part there. The run's 5010 ms make slices of 125.25 ms; the fifth
  // (501 to 626.25 ms) holds 59/60 of the slow round, one whole round and
  // 16.25/50 of the next: 2.3083 rounds where a steady slice holds 2.505, a
  // rate of 0.9215 of the median, (0.9215 - 1 + 0.015) / 0.03 = -2.1, so
  // three steps below "▆": "▃". The fourth slice, 1 ms of the slow round
  // among 124.25 ms of steady ones, stands at 0.9987 of the median: "▆".
  EXPECT_TRUE(Has(report,
                  "\nrate: ▆▆▆▆▃▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆ (40 slices of the run; ▆ "
                  "the median rate, a step 3 %)\n"))
      << report;
  EXPECT_TRUE(Has(report,
                  "\nhealth figures: round thread CPU 99.5 %; other programs 0.10 CPUs; steal "
                  "0.0 %; throttle events 0; clock 2900/2950/3000 MHz (min/median/max); drift "
                  "-1.2 %\n"))
      << report;
  // A blank line follows the health verdict, and the stage table comes after it.
  EXPECT_TRUE(Has(report, "\nhealth: clean\n\nstage ")) << report;
}

// An interrupted run still counts its rounds, 30 + 29 = 59, and still gives its round times. Only
// the score is withheld.
TEST(TextReport, AnInterruptedRunClaimsNoScore) {
  BenchOptions options;
  options.threads = 2;
  SeriesResult series;
  series.runs.push_back(MadeUpRun(0.0, 30));
  series.runs[0].result.threads.push_back(MadeUpThread(2, 29, 1500, 0.0));
  for (ThreadResult& thread : series.runs[0].result.threads) thread.interrupted = true;
  series.stop_signal = SIGINT;
  const std::string report = TextReport(options, series);
  EXPECT_TRUE(Has(report, "\nthread 0: score none  rounds 30 ")) << report;
  EXPECT_TRUE(Has(report, "\ninterrupted: SIGINT; every thread stopped at the end of its round\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nscore: none (interrupted: a run cut short claims no score)\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nrounds: 59\n")) << report;
  EXPECT_TRUE(Has(report, "\nround time: median 50.000 ms")) << report;
}

// Scores 10, 11 and 10.5 have a median of 10.5. Their spread is 1 / 10.5 = 9.5 %, above 3 %, so
// the runs disagree. Run 2 ran 80 % of the time, so it alone is disturbed and is named "(2)".
TEST(TextReport, SeveralRunsGiveTheMedianTheSpreadAndSayWhenTheyDisagree) {
  BenchOptions options;
  options.runs = 3;
  SeriesResult series;
  series.runs_requested = 3;
  for (const double score : {10.0, 11.0, 10.5}) series.runs.push_back(MadeUpRun(score));
  series.runs[1].health.thread_cpu_share = {0.8};
  series.runs[1].verdict = JudgeHealth(series.runs[1].health);
  const std::string report = TextReport(options, series);
  EXPECT_TRUE(Has(report, ": 1 thread, 60 s, 3 runs, seeded from the uptime\n")) << report;
  EXPECT_TRUE(Has(report,
                  "\nrun 1: score 10  rounds 100  elapsed 5100 ms  round median 50.000 ms  "
                  "rate ▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nrun 1 health: clean\n")) << report;
  EXPECT_TRUE(Has(report,
                  "\nrun 2 health: disturbed: the round thread ran 80 % of the time: "
                  "other programs used 0.1 CPUs\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nscore: 10.5 (median of 3 runs)\n")) << report;
  // Range 1 of 10.5; standard deviation 0.5 over a mean of 10.5.
  EXPECT_TRUE(
      Has(report, "\nspread: 10 to 11 (9.5 % of the median), coefficient of variation 4.8 %\n"))
      << report;
  EXPECT_TRUE(Has(report,
                  "\nthe runs disagree: their scores differ by 9.5 % of the median, more "
                  "than 3 %\n"))
      << report;
  EXPECT_TRUE(Has(report, "\nrounds: 300\n")) << report;
  EXPECT_TRUE(Has(report, "\nelapsed: 15300 ms\n")) << report;
  EXPECT_TRUE(Has(report, "\nhealth: disturbed in 1 of 3 runs (2)\n")) << report;

  // Scores 10, 10.1 and 10.2 have a median of 10.1, and their spread is 0.2 / 10.1 = 2.0 %, under
  // 3 %, so no disagreement is reported.
  series.runs[2].result.threads[0].score = 10.2;
  series.runs[1].result.threads[0].score = 10.1;
  const std::string agreeing = TextReport(options, series);
  EXPECT_TRUE(Has(agreeing, "\nspread: 10 to 10.2 (2.0 % of the median)")) << agreeing;
  EXPECT_FALSE(Has(agreeing, "disagree")) << agreeing;
}

// With --per-core the runs are CPUs, not repeats: each is named by its CPU,
// and CPUs that differ "disagree".
TEST(TextReport, PerCoreRunsAreNamedByTheirCpus) {
  // With per_core set, each run is named "CPU n" by its pinned_cpu instead of "run n". The median
  // of 10 and 11 is 10.5.
  BenchOptions options;
  options.per_core = true;
  SeriesResult series;
  for (const double score : {10.0, 11.0}) series.runs.push_back(MadeUpRun(score));
  series.runs[0].result.threads[0].pinned_cpu = 0;
  series.runs[1].result.threads[0].pinned_cpu = 1;
  series.runs[1].health.thread_cpu_share = {0.8};
  series.runs[1].verdict = JudgeHealth(series.runs[1].health);
  const std::string report = TextReport(options, series);
  EXPECT_TRUE(Has(report, "\nCPU 0: score 10  rounds 100 ")) << report;
  EXPECT_TRUE(Has(report, "\nCPU 1 health: disturbed: the round thread ran 80 % ")) << report;
  EXPECT_TRUE(Has(report, "\nscore: 10.5 (median of 2 CPUs)\n")) << report;
  EXPECT_TRUE(Has(report, "\nthe CPUs disagree: their scores differ by 9.5 % ")) << report;
  EXPECT_TRUE(Has(report, "\nhealth: disturbed in 1 of 2 runs (CPU 1)\n")) << report;
  EXPECT_FALSE(Has(report, "\nrun ")) << report;
}

// What one round is worth at the run's length, and the score to that step,
// beside the score line in the window's form.
TEST(TextReport, TheResolutionOfTheScoreForTheRunsLength) {
  // Five seconds and 100 rounds make one round 60 / 5 / 100 = 0.12 of the score. From the round
  // times, 100 rounds of 50 ms are 5000 ms, so 1200 rounds a minute give 12.00.
  BenchOptions options;
  options.seconds = 5;
  SeriesResult series;
  series.runs.push_back(MadeUpRun(11.9901));
  const std::string report = TextReport(options, series);
  EXPECT_TRUE(Has(report, "\nscore: 11.9901 (rounds per minute / 100, scaled from 5 s)\n"))
      << report;
  // 100 rounds of 50 ms: 0.6 / 5 = 0.12 of the score, 1 % of 100 rounds;
  // one decimal shows it; 100 rounds in 5 s of round times is 12.00.
  EXPECT_TRUE(Has(report,
                  "\nresolution: one round in 5 s is 0.12 of the score (1.0 %); the score to "
                  "that step 12.0, from the round times 12.00\n"))
      << report;
}

// The steadiness, effective speed and precision of a run in the JSON, and
// what a comparison reads back of them: the settings, the effective speed
// and the reasons of a disturbed run.
TEST(JsonReport, SteadinessSpeedAndResolutionGoThereAndBack) {
  // Round 0 takes 57.7 ms and is reported as warm-up. Rounds 45 to 50 take 63 ms each, a dip of 6
  // x 63 = 378 ms. A speed reading of 3.5 is recorded after every round, which makes the effective
  // speed's median 3.5.
  BenchOptions options;
  options.seconds = 5;
  SeriesResult series;
  RunRecord run;
  ThreadResult thread = MadeUpThread(1, 100, 5001, 12.0);
  thread.round_ms[0] = 57.7;                                                        // warm-up
  for (std::size_t index = 45; index < 51; ++index) thread.round_ms[index] = 63.0;  // a dip
  double at_ms = 0.0;
  for (const double ms : thread.round_ms) {
    at_ms += ms;
    thread.speed_readings.push_back(SpeedReading{at_ms, 3.5});
  }
  thread.wall_ms = at_ms;
  thread.cpu_ms = at_ms;
  run.result.threads.push_back(thread);
  // The health is measured from this run's round times alone, and the dip turns its verdict to
  // disturbed, with one note.
  run.health = MeasureHealth({}, {}, {}, run.result);
  run.verdict = JudgeHealth(run.health);
  series.runs.push_back(run);
  const std::string text = JsonReport(options, series, MachineFacts{"1.0.0", "z", "c", "m", 1});
  const nlohmann::json json = nlohmann::json::parse(text);
  const nlohmann::json& first = json["runs"][0];
  EXPECT_EQ(first["warm_up_rounds"], nlohmann::json({1}));
  ASSERT_EQ(first["dips"].size(), 1u);
  EXPECT_EQ(first["dips"][0]["thread"], 0);
  EXPECT_NEAR(first["dips"][0]["duration_ms"].get<double>(), 378.0, 1e-9);
  EXPECT_EQ(first["effective_speed"]["median"], 3.5);
  EXPECT_EQ(first["effective_speed"]["per_slice"].size(), 40u);
  EXPECT_EQ(first["resolution"]["decimals"], 1);
  EXPECT_NEAR(first["resolution"]["score_units"].get<double>(), 0.12, 1e-12);
  EXPECT_EQ(first["health"]["notes"].size(), 1u);
  EXPECT_EQ(json["effective_speed"]["median"], 3.5);
  EXPECT_EQ(json["health"], "disturbed");

  // The written JSON is parsed back as a comparison would read it, with "a.json" as its name.
  const LoadedResult loaded = ParseResult(text, "a.json");
  ASSERT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.result.seconds, 5);
  EXPECT_FALSE(loaded.result.per_core);
  EXPECT_EQ(loaded.result.rounds, 100);
  EXPECT_EQ(loaded.result.effective_speed, 3.5);
  // Six rounds of 63 ms against a median of 50: 78 ms lost of 378, 21 %,
  // from 57.7 + 44 x 50 = 2257.7 ms.
  EXPECT_EQ(loaded.result.health_reason, "the rate fell 21 % for 0.4 s at 2.3 s");
  // A comparison built straight from the record must read the same health reason and speed as one
  // built from the JSON.
  const ComparedResult direct = ComparedOf(RecordOfRuns(options, series), "a.json");
  EXPECT_EQ(direct.health_reason, loaded.result.health_reason);
  EXPECT_EQ(direct.effective_speed, loaded.result.effective_speed);
}

// Runs of 10 and 12 rounds give 22 in all. "rounds_per_thread" is summed over the runs, giving
// [22]. The median of 10 and 11 is 10.5, and their spread of 9.5 % marks them as disagreeing.
TEST(JsonReport, HoldsEveryRunWithItsTimesAndHealth) {
  BenchOptions options;
  options.runs = 2;
  options.seed = 4;
  SeriesResult series;
  series.runs_requested = 2;
  series.runs.push_back(MadeUpRun(10.0, 10));
  series.runs.push_back(MadeUpRun(11.0, 12));
  const nlohmann::json json =
      nlohmann::json::parse(JsonReport(options, series, MachineFacts{"1.0.0", "z", "c", "m", 1}));
  EXPECT_EQ(json["format"], kResultFormat);
  EXPECT_EQ(json["workload"], kRoundWorkload);
  EXPECT_EQ(json["interrupted"], false);
  EXPECT_TRUE(json["signal"].is_null());
  EXPECT_EQ(json["runs_requested"], 2);
  EXPECT_EQ(json["score"], 10.5);
  EXPECT_EQ(json["score_text"], "10.5");
  EXPECT_EQ(json["rounds"], 22);
  EXPECT_EQ(json["rounds_per_thread"], nlohmann::json({22}));
  EXPECT_EQ(json["health"], "clean");
  EXPECT_EQ(json["spread"]["min"], 10.0);
  EXPECT_EQ(json["spread"]["max"], 11.0);
  EXPECT_EQ(json["spread"]["disagree"], true);
  ASSERT_EQ(json["runs"].size(), 2u);
  const nlohmann::json& second = json["runs"][1];
  EXPECT_EQ(second["run"], 2);
  EXPECT_EQ(second["score"], 11.0);
  EXPECT_EQ(second["rounds"], 12);
  EXPECT_EQ(second["round_ms_per_thread"][0].size(), 12u);
  // Every round of MadeUpThread is 50 ms, so the median is exactly 50.
  EXPECT_EQ(second["round_ms"]["median"], 50.0);
  // Twelve rounds of 50 ms each: a steady rate, the median in every slice.
  EXPECT_EQ(second["sparkline"], "▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆▆");
  EXPECT_EQ(second["health"]["verdict"], "clean");
  EXPECT_EQ(second["health"]["thread_cpu_share"], nlohmann::json({0.995}));
  EXPECT_EQ(second["health"]["clock_mhz"]["samples"], 12);
  EXPECT_EQ(second["health"]["drift"], -0.012);

  // Interrupted in the second run: no score, the rounds that ran are kept.
  for (ThreadResult& thread : series.runs[1].result.threads) thread.interrupted = true;
  // After the interruption the series score is null and the interrupted run's score is null. The
  // first run keeps its 10.0, and the total stays 22 rounds.
  series.stop_signal = SIGTERM;
  const nlohmann::json cut =
      nlohmann::json::parse(JsonReport(options, series, MachineFacts{"1.0.0", "z", "c", "m", 1}));
  EXPECT_EQ(cut["interrupted"], true);
  EXPECT_EQ(cut["signal"], "SIGTERM");
  EXPECT_TRUE(cut["score"].is_null());
  EXPECT_TRUE(cut["score_per_thread"][0].is_null());
  EXPECT_EQ(cut["runs"][0]["score"], 10.0);
  EXPECT_TRUE(cut["runs"][1]["score"].is_null());
  EXPECT_EQ(cut["runs"][1]["interrupted"], true);
  EXPECT_EQ(cut["rounds"], 22);
}

}  // namespace
