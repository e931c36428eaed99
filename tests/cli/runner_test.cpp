// The round loops of zorvandi-bench: real rounds, driven by a fake clock that
// the round hook moves, so that each thread runs a known number of rounds.
#include "measure/runner.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

#include "bench/byte_set.h"
#include "cli/options.h"
#include "cli/run_command.h"
#include "cli/text_report.h"
#include "measure/run_texts.h"

namespace {

// A thread's script: the clock reads exactly the run's duration (not enough
// to end it) until round `rounds` has finished; the time rule after that
// round then reads duration + 1 ms, and every later reading is `final_ms`.
struct ClockScript {
  int32_t rounds = 1;
  int32_t final_ms = 0;
};

struct FakeClockState {
  int32_t now_ms = 0;
  int32_t readings_after_time_up = -1;  // -1: time is not up yet
  int32_t final_ms = 0;
  int32_t duration_ms = 0;
};
thread_local FakeClockState t_clock;

int32_t FakeUptime() {
  FakeClockState& clock = t_clock;
  if (clock.readings_after_time_up < 0) return clock.now_ms;
  return clock.readings_after_time_up++ == 0 ? clock.duration_ms + 1 : clock.final_ms;
}

// A round hook that runs each thread's clock script and then `fault`.
RoundHook ScriptedHook(int32_t seconds, std::vector<ClockScript> scripts, RoundHook fault = {}) {
  return
      [seconds, scripts, fault](int32_t thread, int32_t round, RoundStage stage, ByteSet& bytes) {
        if (fault) fault(thread, round, stage, bytes);
        if (stage != RoundStage::kDecrypt) return;
        const ClockScript& script = scripts.at(static_cast<std::size_t>(thread));
        t_clock.duration_ms = seconds * 1000;
        t_clock.now_ms = seconds * 1000;
        if (round == script.rounds) {
          t_clock.readings_after_time_up = 0;
          t_clock.final_ms = script.final_ms;
        }
      };
}

RunConfig ScriptedConfig(int32_t seconds, std::vector<ClockScript> scripts, RoundHook fault = {}) {
  RunConfig config;
  config.threads = static_cast<int32_t>(scripts.size());
  config.seconds = seconds;
  config.seed = 1;
  config.uptime_ms = &FakeUptime;
  config.round_hook = ScriptedHook(seconds, std::move(scripts), std::move(fault));
  return config;
}

TEST(RunBenchmark, EachThreadKeepsTheTimeRuleAndTakesAFreshFinalReading) {
  // Thread 0: two rounds at exactly 60000 ms and 60001 ms, final reading
  // 60050 ms. Thread 1: three rounds, final reading 120001 ms, which drops
  // the time term.
  const RunResult result = RunBenchmark(ScriptedConfig(60, {{2, 60050}, {3, 120001}}));
  ASSERT_EQ(result.threads.size(), 2u);
  EXPECT_EQ(result.threads[0].rounds, 2);
  EXPECT_EQ(result.threads[0].round_counter, 2);
  EXPECT_EQ(result.threads[0].elapsed_ms, 60050.0);
  EXPECT_EQ(ScoreText(result.threads[0].score), "0.0101");
  EXPECT_EQ(result.threads[1].rounds, 3);
  EXPECT_EQ(result.threads[1].elapsed_ms, 120001.0);
  EXPECT_EQ(ScoreText(result.threads[1].score), "0.02");
  EXPECT_EQ(result.TotalRounds(), 5);
  EXPECT_EQ(ScoreText(result.TotalScore()), "0.0301");
}

TEST(RunBenchmark, AShortRunEndsAfterItsOwnDuration) {
  const RunResult result = RunBenchmark(ScriptedConfig(1, {{2, 1001}}));
  ASSERT_EQ(result.threads.size(), 1u);
  EXPECT_EQ(result.threads[0].rounds, 2);
  // 2 rounds in 1001 ms: 120 rounds a minute, time term 0.01.
  EXPECT_EQ(ScoreText(result.threads[0].score), "1.1901");
}

// Changes one stage's result in one round of thread 0.
struct Fault {
  const char* name;
  RoundStage stage;
  bool empty_it;  // replace the bytes with the empty ByteSet instead of flipping one
  int32_t byte;
  bool verify;
  int32_t mismatched;
  int32_t empty;
  int exit_status;
};

TEST(RunBenchmark, VerificationCountsEachRoundThatDoesNotGiveBackItsImage) {
  const Fault faults[] = {
      {"no fault", RoundStage::kDecrypt, false, -1, true, 0, 0, 0},
      {"image changed", RoundStage::kImage, false, 0, true, 1, 0, kExitVerifyFailed},
      {"cipher text changed", RoundStage::kEncrypt, false, 800000, true, 1, 0, kExitVerifyFailed},
      {"compressed bytes lost", RoundStage::kCompress, true, 0, true, 0, 1, kExitVerifyFailed},
      {"result changed", RoundStage::kDecrypt, false, 1663999, true, 1, 0, kExitVerifyFailed},
      {"result changed, no verify", RoundStage::kDecrypt, false, 5, false, 0, 0, 0},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const RoundHook hook = [&fault](int32_t thread, int32_t round, RoundStage stage,
                                    ByteSet& bytes) {
      if (thread != 0 || round != 2 || stage != fault.stage || fault.byte < 0) return;
      if (fault.empty_it) {
        bytes = ByteSet();
      } else {
        ASSERT_LT(fault.byte, bytes.size());
        bytes.data()[fault.byte] ^= 0x10;
      }
    };
    RunConfig config = ScriptedConfig(60, {{3, 60001}}, hook);
    config.verify = fault.verify;
    const RunResult result = RunBenchmark(config);
    ASSERT_EQ(result.threads.size(), 1u);
    EXPECT_EQ(result.threads[0].rounds, 3);
    EXPECT_EQ(result.threads[0].mismatched_rounds, fault.mismatched);
    EXPECT_EQ(result.threads[0].empty_rounds, fault.empty);
    BenchOptions options;
    options.verify = fault.verify;
    EXPECT_EQ(ExitStatusFor(options, result), fault.exit_status);
  }
}

TEST(RunBenchmark, ThreadKIsSeededWithTheSeedPlusK) {
  // Known answers of the generator: seeded with 0 the first sample value is
  // 314560; seeded with 1 it is 763481 and the image begins
  // 59 A6 0B 00 00 00 00 00 70 60 47 1E 00 00 00 00.
  const std::array<uint8_t, 16> seed_one_image = {0x59, 0xA6, 0x0B, 0,    0, 0, 0, 0,
                                                  0x70, 0x60, 0x47, 0x1E, 0, 0, 0, 0};
  for (const uint32_t seed : {0u, 4294967295u}) {
    SCOPED_TRACE(seed);
    std::mutex mutex;
    std::array<std::array<uint8_t, 16>, 3> heads{};
    RunConfig config = ScriptedConfig(
        60, {{1, 60001}, {1, 60001}, {1, 60001}},
        [&](int32_t thread, int32_t, RoundStage stage, ByteSet& bytes) {
          if (stage != RoundStage::kImage || bytes.size() < 16) return;
          const std::lock_guard lock(mutex);
          std::memcpy(heads[static_cast<std::size_t>(thread)].data(), bytes.data(), 16);
        });
    config.seed = seed;
    const RunResult result = RunBenchmark(config);
    ASSERT_EQ(result.threads.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(result.threads[k].seed, seed + k);
    // The thread whose seed is 0, then the one whose seed is 1.
    const std::size_t zero = seed == 0 ? 0 : 1;
    int64_t first_value = 0;
    for (int byte = 7; byte >= 0; --byte) first_value = first_value * 256 + heads[zero][byte];
    EXPECT_EQ(first_value, 314560);
    EXPECT_EQ(heads[zero + 1], seed_one_image);
  }
}

TEST(RunBenchmark, TimesEveryStageAndReportsProgress) {
  std::vector<int64_t> progress;
  RunConfig config = ScriptedConfig(60, {{2, 60001}, {2, 60001}});
  config.progress_interval_ms = 5;
  config.progress = [&](int64_t rounds, double) { progress.push_back(rounds); };
  const RunResult result = RunBenchmark(config);
  for (const ThreadResult& thread : result.threads) {
    for (const double ms : thread.stage_ms) EXPECT_GT(ms, 0.0);
  }
  const auto mean = result.MeanStageMs();
  for (std::size_t stage = 0; stage < mean.size(); ++stage) {
    EXPECT_DOUBLE_EQ(mean[stage],
                     (result.threads[0].stage_ms[stage] + result.threads[1].stage_ms[stage]) / 4);
  }
  // A round takes milliseconds, so the 5 ms progress calls came while the
  // rounds ran; their counts never go back and never pass the total.
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
  EXPECT_LE(progress.back(), result.TotalRounds());
}

TEST(RunBenchmark, KeepsEveryRoundTimeAndTheThreadsCpuTime) {
  const RunResult result = RunBenchmark(ScriptedConfig(60, {{3, 60001}, {2, 60001}}));
  ASSERT_EQ(result.threads.size(), 2u);
  for (const ThreadResult& thread : result.threads) {
    ASSERT_EQ(thread.round_ms.size(), static_cast<std::size_t>(thread.rounds));
    for (const double ms : thread.round_ms) EXPECT_GT(ms, 0.0);
    // The rounds follow each other within the thread's span; its CPU clock
    // cannot run faster than the wall clock.
    const double rounds_ms = std::accumulate(thread.round_ms.begin(), thread.round_ms.end(), 0.0);
    EXPECT_GE(thread.wall_ms + 1e-6, rounds_ms);
    EXPECT_GT(thread.cpu_ms, 0.0);
    EXPECT_LE(thread.cpu_ms, thread.wall_ms + 1.0);
    EXPECT_FALSE(thread.interrupted);
  }
  EXPECT_FALSE(result.Interrupted());
}

TEST(RunBenchmark, AStopRequestEndsEveryThreadAtTheEndOfItsRound) {
  // The clock never lets the time rule end the run; thread 0 asks to stop
  // in the middle of its second round.
  std::atomic<int> stop{0};
  RunConfig config =
      ScriptedConfig(60, {{1000, 0}, {1000, 0}},
                     [&stop](int32_t thread, int32_t round, RoundStage stage, ByteSet&) {
                       if (thread == 0 && round == 2 && stage == RoundStage::kCompress)
                         stop.store(SIGINT);
                     });
  config.stop = &stop;
  const RunResult result = RunBenchmark(config);
  EXPECT_TRUE(result.Interrupted());
  ASSERT_EQ(result.threads.size(), 2u);
  // The round that was running finished: its time is kept, no score is.
  EXPECT_EQ(result.threads[0].rounds, 2);
  for (const ThreadResult& thread : result.threads) {
    EXPECT_TRUE(thread.interrupted);
    EXPECT_GE(thread.rounds, 1);
    EXPECT_EQ(thread.round_ms.size(), static_cast<std::size_t>(thread.rounds));
    EXPECT_EQ(thread.score, 0.0);
  }
}

TEST(RunBenchmark, SamplesTheCpusOfTheRoundThreads) {
  std::vector<int32_t> seen;
  std::mutex mutex;
  RunConfig config = ScriptedConfig(60, {{4, 60001}});
  config.progress_interval_ms = 2;
  config.sample = [&](std::span<const int32_t> cpus) {
    const std::lock_guard lock(mutex);
    ASSERT_EQ(cpus.size(), 1u);
    seen.push_back(cpus[0]);
  };
  RunBenchmark(config);
  ASSERT_FALSE(seen.empty());
  for (const int32_t cpu : seen) {
    EXPECT_GE(cpu, 0);
    EXPECT_LT(cpu, 4096);
  }
}

}  // namespace
