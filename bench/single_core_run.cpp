/*
 * Drives the one-minute single-core test through the installed host. It seeds the random source
 * from the uptime clock and writes the start line. It then hands the round routine to
 * RunTimedRounds, scores the counter and the elapsed time it returns, and writes the result line.
 * The observer's callbacks, where set, hear the seed, each round number and the final figures.
 */
#include "bench/single_core_run.h"

#include "bench/byte_set.h"
#include "bench/host.h"
#include "bench/round.h"
#include "bench/sample_block.h"
#include "bench/score.h"
#include "bench/text.h"
#include "bench/timed_rounds.h"

namespace {

// The round every run calls; SetRoundRoutine swaps it for all later runs in the process.
RoundRoutine g_round = &RunRound;

}  // namespace

void SetRoundRoutine(RoundRoutine routine) { g_round = routine != nullptr ? routine : &RunRound; }

void RunRound(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes) {
  const BenchHost& host = CurrentBenchHost();
  // The stage callback ignores every stage; only the host's process_events runs between steps.
  RunRoundSteps(block, buffer, current_bytes, host.process_events,
                [](RoundStage, const ByteSet&) {});
  host.append_text(kProgressMark);
}

void RunSingleCoreTest() {
  const BenchHost& host = CurrentBenchHost();
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;

  const RunObserver& observer = host.observer;

  const int32_t seed = host.uptime_ms();
  SeedRandom(seed);
  host.append_text(kStartLine);
  if (observer.run_started != nullptr) observer.run_started(seed);
  // The start line is written before the clock starts.
  const TimedRounds run = RunTimedRounds(host.uptime_ms, kTestDurationMs, [&](int32_t number) {
    g_round(block, buffer, current_bytes);
    if (observer.round_finished != nullptr) observer.round_finished(number);
  });

  // A run ended by the cap is scored with kRoundCap + 1 rounds, the counter as RunTimedRounds
  // returns it.
  const double score = ComputeScore(static_cast<double>(run.round_counter), run.elapsed_ms);
  {
    const Text score_text = NumberToText(score);
    const Text line =
        ConcatTexts({kResultHead, score_text, kResultMiddle, score_text, kResultTail});
    host.append_text(line);
  }
  // After the run's last text, so that keeping the record costs the minute
  // nothing.
  if (observer.run_finished != nullptr) {
    observer.run_finished(run.round_counter, run.elapsed_ms, score);
  }

  block.Release();
  buffer.Clear();
  current_bytes = ByteSet();
}
