// The live progress line that zorvandi-bench keeps on a terminal's standard
// error while the rounds run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

class ProgressLine {
 public:
  explicit ProgressLine(int32_t seconds) : seconds_(seconds) {}

  // The text of the line for the rounds finished so far on all threads and
  // the milliseconds since the start, e.g.
  //   "rounds 123  elapsed 9.3 s  rate 13.2 rounds/s  left 50.7 s"
  // The rate is taken over the last few seconds.
  std::string Update(int64_t rounds, double elapsed_ms);

 private:
  int32_t seconds_;
  std::deque<std::pair<double, int64_t>> samples_;  // (elapsed ms, rounds), oldest first
};
