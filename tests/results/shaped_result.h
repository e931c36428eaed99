// A result record shaped like a real one (threads, runs, every round's time,
// health figures), made up without running a round: for tests of the
// readers and the fuzzers' seeds.
#pragma once

#include <cstdint>
#include <optional>

#include "results/result_record.h"

// `runs` runs of `threads` threads, each round `round_ms` long, each run
// `seconds` long; the runs' scores differ a little, so that the headline
// score is a true median.
inline ResultRecord ShapedRecord(int32_t threads = 2, int32_t runs = 3, double round_ms = 52.0,
                                 int32_t seconds = 1) {
  ResultRecord record;
  record.facts = {"0.1.0", "1.2.13", "GCC 12.2.0", "Made-up CPU @ 3.00GHz", threads};
  record.options.threads = threads;
  record.options.seconds = seconds;
  record.options.seed = 7;
  record.options.runs = runs;
  record.series.runs_requested = runs;
  for (int32_t run = 0; run < runs; ++run) {
    RunRecord record_run;
    for (int32_t thread = 0; thread < threads; ++thread) {
      ThreadResult result;
      result.seed = 7u + static_cast<uint32_t>(thread);
      const double this_round_ms = round_ms * (1.0 + 0.01 * run);
      result.rounds = static_cast<int32_t>(seconds * 1000.0 / this_round_ms);
      result.round_counter = result.rounds;
      result.elapsed_ms = result.rounds * this_round_ms;
      result.score = result.rounds * 60000.0 / result.elapsed_ms / 100.0;
      for (double& stage : result.stage_ms)
        stage = this_round_ms / kRoundStageCount * result.rounds;
      result.round_ms.assign(static_cast<std::size_t>(result.rounds), this_round_ms);
      result.cpu_ms = result.elapsed_ms;
      result.wall_ms = result.elapsed_ms;
      record_run.result.threads.push_back(result);
      record_run.health.thread_cpu_share.push_back(1.0);
    }
    record_run.health.other_busy_cpus = 0.1;
    record.series.runs.push_back(record_run);
  }
  return record;
}
