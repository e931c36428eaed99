// The per-address token bucket, on a clock the test moves.
#include <gtest/gtest.h>

#include "server/rate_limit.h"

namespace {

using namespace std::chrono_literals;

TEST(RateLimitTest, ABurstThenTheRateThenAWaitToldInWholeSeconds) {
  RateLimit limit(0.5, 3);  // a request every 2 s, 3 at once
  const auto start = RateLimit::Clock::time_point{} + 1h;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limit.Take("192.0.2.1", start), 0);
  EXPECT_EQ(limit.Take("192.0.2.1", start), 2);
  EXPECT_EQ(limit.Take("192.0.2.2", start), 0) << "another address has its own bucket";
  EXPECT_EQ(limit.Take("192.0.2.1", start + 1s), 1);
  EXPECT_EQ(limit.Take("192.0.2.1", start + 2s), 0);
  EXPECT_EQ(limit.Take("192.0.2.1", start + 2s), 2);
  // Long after, the bucket is full again, never fuller.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limit.Take("192.0.2.1", start + 1h), 0);
  EXPECT_GT(limit.Take("192.0.2.1", start + 1h), 0);
}

}  // namespace
