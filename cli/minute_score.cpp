#include "cli/minute_score.h"

#include "bench/single_core_test.h"

namespace {

// The terms of the window's score (ComputeScore).
constexpr double kTimeTermNumerator = 6.0;
constexpr double kScale = 100.0;
constexpr double kScoreOffset = 1.0;
constexpr int32_t kTimeTermPlaces = 2;

}  // namespace

double MinuteScore(int32_t round_counter, double elapsed_ms, int32_t seconds) {
  // 60000 / (seconds * 1000) is exactly 1.0 for a one-minute run; multiplying
  // by 1.0 changes no double, so the operations below are then those of the
  // window's score, in the same order.
  const double to_minute = kTestDurationMs / (static_cast<double>(seconds) * 1000.0);
  const double rounds = static_cast<double>(round_counter) * to_minute;
  const double q = elapsed_ms * to_minute / kScale;
  const double time_term = RoundToPlaces(kTimeTermNumerator / q, kTimeTermPlaces);
  return (rounds + time_term - kScoreOffset) / kScale;
}
