#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace {

// The table is swept of full buckets at most this often, so that it holds
// only addresses seen in the last few seconds.
constexpr std::chrono::seconds kSweepEvery{10};

}  // namespace

int RateLimit::Take(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (now - last_sweep_ > kSweepEvery) ForgetFull(now);
  auto [entry, added] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& bucket = entry->second;
  const double elapsed = std::chrono::duration<double>(now - bucket.at).count();
  bucket.tokens = std::min(burst_, bucket.tokens + elapsed * per_second_);
  bucket.at = now;
  if (bucket.tokens >= 1.0) {
    bucket.tokens -= 1.0;
    return 0;
  }
  return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / per_second_)));
}

void RateLimit::ForgetFull(Clock::time_point now) {
  last_sweep_ = now;
  std::erase_if(buckets_, [&](const auto& entry) {
    const double elapsed = std::chrono::duration<double>(now - entry.second.at).count();
    return entry.second.tokens + elapsed * per_second_ >= burst_;
  });
}
