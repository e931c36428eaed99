// A result made up for tests of comparisons: one machine, one thread, the
// given run scores and headline score, and a round of 52 ms.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "results/comparison.h"

inline ComparedResult MadeUp(std::string label, std::vector<double> runs, double score) {
  ComparedResult result;
  result.label = std::move(label);
  result.cpu_model = "AMD EPYC";
  result.threads = 1;
  result.version = "0.1.0";
  result.zlib_version = "1.2.13";
  result.run_scores = std::move(runs);
  result.score = score;
  // 1 + 0.25 + 8.75 + 33 + 0.75 + 8.25 = 52 ms a round.
  result.stage_ms = {1.0, 0.25, 8.75, 33.0, 0.75, 8.25};
  result.health = "clean";
  return result;
}
