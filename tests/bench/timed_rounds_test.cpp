// The time rule that every driver of the round shares, with a scripted clock,
// and the millisecond counter it stands on.
#include "bench/timed_rounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "bench/uptime.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Readings are offsets from `start`, taken modulo 2^32 as the counter does.
int32_t Reading(int32_t start, int64_t offset) {
  return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(offset));
}

TEST(RunTimedRounds, EndsOnceMoreThanTheDurationHasPassedAndTakesAFreshReading) {
  struct Case {
    const char* name;
    int32_t start;
    double duration_ms;
    std::vector<int64_t> after_rounds;  // the time rule's reading after each round
    int64_t final_ms;
    int32_t rounds;
  } cases[] = {
      {"exactly the minute is not enough", 0, 60000.0, {59999, 60000, 60001}, 60001, 3},
      {"a first round over the minute", 5000, 60000.0, {120001}, 120005, 1},
      {"a run of one second", -7, 1000.0, {400, 1000, 1001}, 1001, 3},
      {"across the counter's wrap", kMax - 30000, 60000.0, {30000, 60000, 60001}, 60002, 3},
      {"start at the lowest reading", kMin, 60000.0, {60001}, 60001, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> readings = {c.start};
    for (const int64_t offset : c.after_rounds) readings.push_back(Reading(c.start, offset));
    readings.push_back(Reading(c.start, c.final_ms));
    std::size_t reads = 0;
    std::vector<int32_t> numbers;
    const TimedRounds run = RunTimedRounds([&] { return readings.at(reads++); }, c.duration_ms,
                                           [&](int32_t number) { numbers.push_back(number); });
    EXPECT_EQ(run.round_counter, c.rounds);
    EXPECT_EQ(run.elapsed_ms, static_cast<double>(c.final_ms));
    // The start reading, one per round, and the fresh one after the loop.
    EXPECT_EQ(reads, readings.size());
    std::vector<int32_t> expected_numbers;
    for (int32_t number = 1; number <= c.rounds; ++number) expected_numbers.push_back(number);
    EXPECT_EQ(numbers, expected_numbers);
  }
}

TEST(RunTimedRounds, TheCapEndsTheLoopWithTheCounterOnePastIt) {
  int32_t rounds = 0;
  int32_t last_number = 0;
  int64_t reads = 0;
  const TimedRounds run = RunTimedRounds(
      [&] {
        ++reads;
        return int32_t{100};
      },
      kTestDurationMs,
      [&](int32_t number) {
        ++rounds;
        last_number = number;
      });
  EXPECT_EQ(rounds, kRoundCap);
  EXPECT_EQ(last_number, kRoundCap);
  EXPECT_EQ(run.round_counter, kRoundCap + 1);
  EXPECT_EQ(run.elapsed_ms, 0.0);
  EXPECT_EQ(reads, int64_t{kRoundCap} + 2);
}

TEST(RunTimedRounds, AStopRequestEndsTheLoopAfterTheRoundThatAskedForIt) {
  struct Case {
    const char* name;
    int32_t stop_after;          // the round after which stop() first answers true
    std::vector<int64_t> clock;  // the time rule's reading after each round
    int32_t rounds;
    bool stopped;
  } cases[] = {
      {"stop after the second round", 2, {10, 20, 30, 40}, 2, true},
      {"stop after the first round", 1, {10, 20}, 1, true},
      // The time rule comes first: a run that is over is not stopped.
      {"time up in the same round", 2, {10, 1001}, 2, false},
      {"never stopped", 99, {10, 20, 1001}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> readings = {0};
    for (const int64_t offset : c.clock) readings.push_back(Reading(0, offset));
    std::size_t reads = 0;
    int32_t rounds = 0;
    int32_t asked = 0;
    const TimedRounds run = RunTimedRounds(
        [&] { return reads < readings.size() ? readings[reads++] : readings.back(); }, 1000.0,
        [&](int32_t) { ++rounds; },
        [&] {
          ++asked;
          return rounds >= c.stop_after;
        });
    EXPECT_EQ(run.round_counter, c.rounds);
    EXPECT_EQ(rounds, c.rounds);
    EXPECT_EQ(run.stopped, c.stopped);
    // Asked once after every round that the time rule let go on.
    EXPECT_EQ(asked, c.stopped ? c.rounds : c.rounds - 1);
  }
}

TEST(Uptime, ElapsedTimeStaysRightAcrossTheCounterWrap) {
  EXPECT_EQ(ElapsedMs(kMax, kMin), 1.0);
  EXPECT_EQ(ElapsedMs(kMax - 59999, kMin + 1), 60001.0);
  EXPECT_EQ(ElapsedMs(-1, 0), 1.0);
  EXPECT_EQ(ElapsedMs(1000, 1000), 0.0);
}

TEST(Uptime, ReadsAMonotonicMillisecondCounter) {
  const int32_t first = GetUptimeMs();
  const int32_t second = GetUptimeMs();
  const double difference = ElapsedMs(first, second);
  EXPECT_GE(difference, 0.0);
  EXPECT_LT(difference, 1000.0);
}

}  // namespace
