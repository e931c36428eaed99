#include "bench/score.h"

#include <cmath>

#include "bench/timed_rounds.h"

namespace {

constexpr double kTimeTermNumerator = 6.0;
constexpr double kScale = 100.0;
constexpr double kScoreOffset = 1.0;
constexpr int32_t kTimeTermPlaces = 2;

}  // namespace

double ComputeScore(double round_counter, double elapsed_ms) {
  const double q = elapsed_ms / kScale;
  const double time_term = RoundToPlaces(kTimeTermNumerator / q, kTimeTermPlaces);
  return (round_counter + time_term - kScoreOffset) / kScale;
}

double MinuteScore(int32_t round_counter, double elapsed_ms, int32_t seconds) {
  // The count and the elapsed time are scaled to a minute, then scored as
  // the window scores them. 60000 / (seconds * 1000) is exactly 1.0 for a
  // one-minute run; multiplying by 1.0 changes no double, so the score is
  // then the window's, bit for bit.
  const double to_minute = kTestDurationMs / (static_cast<double>(seconds) * 1000.0);
  return ComputeScore(static_cast<double>(round_counter) * to_minute, elapsed_ms * to_minute);
}

double RoundToPlaces(double value, int32_t places) {
  if (value == 0.0) return value;
  const double scale = std::pow(10.0, places);
  const double f = std::fabs(value) * scale;
  const double g = f + 1e-12;
  double n = std::trunc(g);
  if (g - n >= 0.5) n += 1.0;
  return std::copysign(n / scale, value);
}
