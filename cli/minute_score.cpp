#include "cli/minute_score.h"

#include "bench/single_core_test.h"

double MinuteScore(int32_t round_counter, double elapsed_ms, int32_t seconds) {
  // The count and the elapsed time are scaled to a minute, then scored as
  // the window scores them. 60000 / (seconds * 1000) is exactly 1.0 for a
  // one-minute run; multiplying by 1.0 changes no double, so the score is
  // then the window's, bit for bit.
  const double to_minute = kTestDurationMs / (static_cast<double>(seconds) * 1000.0);
  return ComputeScore(static_cast<double>(round_counter) * to_minute, elapsed_ms * to_minute);
}
