#pragma once

#include <cstdint>

// Milliseconds since system start from a monotonic clock, as a signed 32-bit
// reading: the counter wraps from 2147483647 to -2147483648 about 24.9 days
// after start, and every 49.7 days after that.
int32_t GetUptimeMs();

// Milliseconds from `start` to `now`, right across a wrap of the counter:
// the difference is taken modulo 2^32 before it becomes a double.
double ElapsedMs(int32_t start, int32_t now);
