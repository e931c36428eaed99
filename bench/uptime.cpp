/*
 * Reads the monotonic clock as a wrapping signed 32-bit millisecond counter and measures spans
 * between readings.
 */
#include "bench/uptime.h"

#include <time.h>

int32_t GetUptimeMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

double ElapsedMs(int32_t start, int32_t now) {
  // Example: start 2147483000, now -2147483000 after the wrap: 2147484296 - 2147483000 = 1296 ms.
  const uint32_t difference = static_cast<uint32_t>(now) - static_cast<uint32_t>(start);
  return static_cast<double>(difference);
}
