// The time rule of the CPU test, the one loop that every driver of the round
// runs: the window's one-minute test and zorvandi-bench's round threads.
#pragma once

#include <cstdint>

#include "bench/uptime.h"

constexpr int32_t kRoundCap = 1000000;  // largest number of rounds in one run
constexpr double kTestDurationMs = 60000.0;
// Readings are whole milliseconds: the margin lets a round that ends exactly
// at the duration be followed by another, and one that ends 1 ms later end
// the loop.
constexpr double kTimeMargin = 1e-7;

struct TimedRounds {
  // Rounds run, or kRoundCap + 1 when the cap ended the loop; the score
  // counts with this number as it stands.
  int32_t round_counter = 0;
  double elapsed_ms = 0.0;  // the fresh reading taken after the last round
  // The driver's stop request ended the loop, not the time rule or the cap.
  bool stopped = false;
};

// Takes the start reading from `uptime_ms()` (a signed 32-bit millisecond
// counter), then runs `round(number)` with numbers from 1, and after each
// round reads the clock once: the loop ends when more than `duration_ms` has
// passed, or before a round beyond kRoundCap. The elapsed time is taken
// modulo 2^32 (ElapsedMs), so a run across the counter's wrap is timed right.
// The result's elapsed time comes from a fresh reading, not from the one that
// ended the loop.
//
// `stop()` is asked after the time rule of every round that did not end the
// loop; when it answers true the loop ends there, so a stop request never
// cuts a round short. It runs once per round and must be cheap.
template <typename Clock, typename Round, typename Stop>
TimedRounds RunTimedRounds(Clock&& uptime_ms, double duration_ms, Round&& round, Stop&& stop) {
  const int32_t start_ms = uptime_ms();
  int32_t round_counter = 0;
  bool stopped = false;
  while (true) {
    ++round_counter;
    if (round_counter > kRoundCap) break;
    round(round_counter);
    if (ElapsedMs(start_ms, uptime_ms()) - duration_ms > kTimeMargin) break;
    if (stop()) {
      stopped = true;
      break;
    }
  }
  return {round_counter, ElapsedMs(start_ms, uptime_ms()), stopped};
}

// The loop without stop requests: the window's test.
template <typename Clock, typename Round>
TimedRounds RunTimedRounds(Clock&& uptime_ms, double duration_ms, Round&& round) {
  return RunTimedRounds(uptime_ms, duration_ms, round, [] { return false; });
}
