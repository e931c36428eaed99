// The driver of the one-minute test, run with a fake clock and a fake round
// through the core's host interface.
#include "bench/single_core_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bench/byte_set.h"
#include "bench/host.h"
#include "bench/round.h"
#include "bench/sample_block.h"
#include "bench/text.h"
#include "bench/timed_rounds.h"

namespace {

// A scripted run: the fake round advances a fake clock. The time-rule
// reading after round i is `rule_ms(i)`; the reading after the loop is
// `final_ms`. Readings are offsets from `start`.
struct FakeRun {
  int32_t start = 0;
  int32_t rounds_until_time_up = 0;  // 0: the time rule never ends the loop
  int32_t final_ms = 0;

  int32_t rounds_run = 0;
  bool loop_over = false;
  int32_t reads = 0;
  std::string box;
  std::vector<std::string> events;
};

FakeRun* g_run = nullptr;

int32_t FakeUptime() {
  FakeRun& run = *g_run;
  ++run.reads;
  // Reading 1 seeds the generator, reading 2 starts the clock; then one per
  // round, then the final one.
  int64_t offset = 0;
  if (run.reads <= 2) {
    offset = 0;
  } else if (run.loop_over) {
    offset = run.final_ms;
  } else if (run.rounds_until_time_up != 0 && run.rounds_run >= run.rounds_until_time_up) {
    offset = 60001;
    run.loop_over = true;
  } else {
    offset = 60000;  // exactly one minute is not enough
    if (run.rounds_run == kRoundCap) run.loop_over = true;
  }
  run.events.push_back("clock");
  return static_cast<int32_t>(static_cast<uint32_t>(run.start) + static_cast<uint32_t>(offset));
}

void FakeAppend(std::string_view text) {
  g_run->box.append(text);
  g_run->events.push_back(std::string("append ") + std::string(text.substr(0, 1)));
}

void NoEvents() {}

void FakeRound(SampleBlock&, FastByteBuffer&, ByteSet&) {
  ++g_run->rounds_run;
  FakeAppend(kProgressMark);
}

const BenchHost kFakeHost{&FakeAppend, &NoEvents, &FakeUptime};

class SingleCoreTestDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBenchHost(&kFakeHost);
    SetRoundRoutine(&FakeRound);
  }
  void TearDown() override {
    SetRoundRoutine(nullptr);
    SetBenchHost(nullptr);
    g_run = nullptr;
  }
  static std::string Run(FakeRun& run) {
    g_run = &run;
    RunSingleCoreTest();
    return run.box;
  }
};

std::string ResultLine(const std::string& score) {
  return "\r\n\r\n单核测试完成:  cpu得分:" + score + "分， 相当于 奔腾E " + score + "G\r\n";
}

struct WorkedResult {
  int32_t rounds;  // 0 marks a run ended by the cap
  int32_t final_ms;
  const char* score;
};

TEST_F(SingleCoreTestDriver, WorkedResultsAcrossStartTimesAndTheCounterWrap) {
  const WorkedResult cases[] = {
      {1, 60001, "0.0001"},       {2, 60050, "0.0101"},     {37, 60007, "0.3601"},
      {100, 60012, "0.9901"},     {251, 60400, "2.5001"},   {1000, 61500, "9.9901"},
      {12345, 60001, "123.4401"}, {1, 120001, "0"},         {1, 120000, "0.0001"},
      {0, 59999, "10000.0001"},   {0, 40000, "10000.0002"},
  };
  // The last start lies just before the signed counter wraps to its lowest value.
  const int32_t starts[] = {0, 123456789, -5000, std::numeric_limits<int32_t>::max() - 1000};
  for (const int32_t start : starts) {
    for (const WorkedResult& row : cases) {
      SCOPED_TRACE(testing::Message()
                   << "start " << start << ", rounds " << row.rounds << ", final " << row.final_ms);
      FakeRun run;
      run.start = start;
      run.rounds_until_time_up = row.rounds;
      run.final_ms = row.final_ms;
      const std::string box = Run(run);
      const int32_t expected_rounds = row.rounds == 0 ? kRoundCap : row.rounds;
      EXPECT_EQ(run.rounds_run, expected_rounds);
      EXPECT_EQ(
          box, std::string(kStartLine) + std::string(expected_rounds, '|') + ResultLine(row.score));
    }
  }
}

TEST_F(SingleCoreTestDriver, StartLineComesBeforeTheClockAndTheScoreTakesAFreshReading) {
  FakeRun run;
  run.rounds_until_time_up = 2;
  // The time rule reads 60001 ms; only the fresh final reading of 120001 ms
  // gives the time term 0 and so the score 0.01 (60001 ms would give 0.0101).
  run.final_ms = 120001;
  Run(run);
  const std::vector<std::string> expected = {
      "clock",                                           // the seed
      "append " + std::string(kStartLine.substr(0, 1)),  // the start line
      "clock",                                           // the clock starts
      "append |",
      "clock",  // round 1 and its time rule
      "append |",
      "clock",      // round 2; the time rule ends the loop
      "clock",      // the fresh reading for the score
      "append \r",  // the result line
  };
  EXPECT_EQ(run.events, expected);
  EXPECT_EQ(run.box, std::string(kStartLine) + "||" + ResultLine("0.01"));
}

// The host's observer hears of the start after the start line, of every
// round after its mark and before its time rule, and of the end after the
// result line, with the score that line shows.
void ObserveStart(int32_t seed) { g_run->events.push_back("started " + std::to_string(seed)); }
void ObserveRound(int32_t round_counter) {
  g_run->events.push_back("round " + std::to_string(round_counter));
}
void ObserveEnd(int32_t round_counter, double elapsed_ms, double score) {
  g_run->events.push_back("finished " + std::to_string(round_counter) + " " +
                          std::to_string(static_cast<int64_t>(elapsed_ms)) + " " +
                          std::string(std::string_view(NumberToText(score))));
}

TEST_F(SingleCoreTestDriver, ObserverHearsTheStartEachRoundAndTheScoreAsShown) {
  BenchHost observed = kFakeHost;
  observed.observer = {&ObserveStart, &ObserveRound, &ObserveEnd};
  SetBenchHost(&observed);
  FakeRun run;
  run.start = 5000;
  run.rounds_until_time_up = 2;
  run.final_ms = 120001;
  Run(run);
  const std::vector<std::string> expected = {
      "clock",                                           // the seed
      "append " + std::string(kStartLine.substr(0, 1)),  // the start line
      "started 5000",
      "clock",  // the clock starts
      "append |",
      "round 1",
      "clock",  // round 1's time rule
      "append |",
      "round 2",
      "clock",      // the time rule ends the loop
      "clock",      // the fresh reading for the score
      "append \r",  // the result line
      "finished 2 120001 0.01",
  };
  EXPECT_EQ(run.events, expected);
  EXPECT_EQ(run.box, std::string(kStartLine) + "||" + ResultLine("0.01"));
}

TEST_F(SingleCoreTestDriver, TwoRunsAccumulateInTheBox) {
  FakeRun run;
  run.rounds_until_time_up = 3;
  run.final_ms = 60001;
  Run(run);
  run.rounds_run = 0;
  run.reads = 0;
  run.loop_over = false;
  Run(run);
  const std::string one = std::string(kStartLine) + "|||" + ResultLine("0.0201");
  EXPECT_EQ(run.box, one + one);
}

// The real round: the event step runs after every sample value and after
// every transform, the mark follows the last transform, and the bytes that
// come out of the four transforms are the round's byte image.
int g_event_steps = 0;
std::string g_marks;
void CountEventStep() { ++g_event_steps; }
void CollectMark(std::string_view text) {
  EXPECT_EQ(g_event_steps % 208004, 0) << "a mark before the round's last event step";
  g_marks.append(text);
}
int32_t StoppedClock() { return 0; }

TEST(RunRound, RunsEveryStepAndGivesBackTheByteImage) {
  const BenchHost counting_host{&CollectMark, &CountEventStep, &StoppedClock};
  SetBenchHost(&counting_host);
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  for (int round = 1; round <= 2; ++round) {
    RunRound(block, buffer, current_bytes);
    EXPECT_EQ(g_event_steps, 208004 * round);
    EXPECT_EQ(g_marks, std::string(static_cast<size_t>(round), '|'));
    ASSERT_EQ(current_bytes.size(), 1664000);
    EXPECT_EQ(current_bytes, buffer.GetBytes());
    EXPECT_EQ(buffer.length(), 1664000);
  }
  // Round 2 drew new values: its image is not round 1's.
  SampleBlock first_round_block;
  FastByteBuffer first_round_buffer;
  SeedRandom(1);
  FillSampleBlock(first_round_block, [] {});
  first_round_buffer.SetData(first_round_block);
  EXPECT_NE(current_bytes, first_round_buffer.GetBytes());
  SetBenchHost(nullptr);
}

// A transform that yields the empty ByteSet in the middle of a round, through
// the stage seam of the round's steps (the one zorvandi-bench's round hook
// uses): the empty result flows through the later transforms as any other
// result, every event step still runs, and the next round starts from a
// fresh byte image and gives it back.
TEST(RunRoundSteps, EmptyResultInTheMiddleFlowsOnAndTheNextRoundStartsFresh) {
  // CompressBytes of nothing is the bare frame header; every other transform
  // of nothing (or of that header) is nothing.
  const ByteSet empty_frame("\x0D\x0F\x3E\x03\0\0\0\0", 8);
  for (const RoundStage emptied : {RoundStage::kEncrypt, RoundStage::kCompress,
                                   RoundStage::kDecompress, RoundStage::kDecrypt}) {
    SCOPED_TRACE(testing::Message() << "emptied after stage " << static_cast<int>(emptied));
    SampleBlock block;
    FastByteBuffer buffer;
    ByteSet current_bytes;
    SeedRandom(7);
    int steps = 0;
    const auto step = [&steps] { ++steps; };
    std::vector<ByteSet> seen;
    RunRoundSteps(block, buffer, current_bytes, step, [&](RoundStage stage, ByteSet& bytes) {
      if (stage == emptied) bytes = ByteSet();
      seen.push_back(bytes);
    });
    EXPECT_EQ(steps, 208004);
    ASSERT_EQ(seen.size(), 6u);
    const ByteSet first_image = seen[1];
    EXPECT_EQ(first_image.size(), 1664000);
    for (int stage = static_cast<int>(emptied); stage < 6; ++stage) {
      const bool header =
          stage == static_cast<int>(RoundStage::kCompress) && emptied == RoundStage::kEncrypt;
      EXPECT_EQ(seen[static_cast<size_t>(stage)], header ? empty_frame : ByteSet())
          << "stage " << stage;
    }
    EXPECT_TRUE(current_bytes.empty()) << "the round ends on the empty result";

    // The next round, without a fault: new values, a new image, given back.
    steps = 0;
    seen.clear();
    RunRoundSteps(block, buffer, current_bytes, step,
                  [&](RoundStage, ByteSet& bytes) { seen.push_back(bytes); });
    EXPECT_EQ(steps, 208004);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[1], buffer.GetBytes());
    EXPECT_NE(seen[1], first_image);
    EXPECT_EQ(current_bytes, seen[1]);
  }
}

}  // namespace
