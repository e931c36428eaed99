#include "bench/sample_block.h"

#include <atomic>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bench/memory.h"
#include "bench/uptime.h"

// ---------------------------------------------------------------------------
// Generator

namespace {

// The generator state of the calling thread; a thread that was never seeded
// starts from 1.
thread_local uint32_t t_generator_state = 1;

// Added to the uptime by SeedRandom() without a seed, so that seeds taken in
// the same millisecond still differ.
std::atomic<uint32_t> g_seed_counter{0};

// One step of the linear congruential generator: the state advances modulo
// 2^32 and the output is bits 16 to 30 of the new state (0 ... 32767).
inline int32_t NextOutput() {
  t_generator_state = t_generator_state * 214013u + 2531011u;
  return static_cast<int32_t>((t_generator_state >> 16) & 0x7FFFu);
}

inline int32_t DrawBetween(int32_t min, int32_t max) {
  int32_t lo = min < 0 ? 0 : min;
  int32_t hi = max < 0 ? 0 : max;
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) return lo;
  // Both bounds are non-negative, so hi - lo cannot overflow.
  const int32_t range = hi - lo > 2147483646 ? 2147483646 : hi - lo;
  return lo + NextOutput() % (range + 1);
}

}  // namespace

void SeedRandom(int32_t seed) { t_generator_state = static_cast<uint32_t>(seed); }

void SeedRandom() {
  const uint32_t uptime = static_cast<uint32_t>(GetUptimeMs());
  uint32_t counter = g_seed_counter.load(std::memory_order_relaxed);
  uint32_t seed;
  do {
    seed = uptime + counter;
  } while (!g_seed_counter.compare_exchange_weak(counter, counter + (seed & 0xFFu) + 100u,
                                                 std::memory_order_relaxed));
  t_generator_state = seed;
}

int32_t DrawRandom(int32_t min, int32_t max) { return DrawBetween(min, max); }

int64_t sample_block_internal::DrawSampleValue() {
  // The fill's bounds 0 and 100000 exceed every generator output, so each
  // draw is the output itself; the product and sum are exact in double.
  const int32_t x = DrawBetween(0, 100000);
  const int32_t y = DrawBetween(0, 100000);
  const double product = static_cast<double>(x) * static_cast<double>(y);
  const int32_t z = DrawBetween(0, 100000);
  return static_cast<int64_t>(product + static_cast<double>(z));
}

// ---------------------------------------------------------------------------
// SampleBlock

SampleBlock::~SampleBlock() { Release(); }

void SampleBlock::Redefine(int32_t count) {
  assert(count >= 0 && count <= kMaxCount);
  if (count <= 0) {
    Release();
    return;
  }
  const int32_t bytes = count * static_cast<int32_t>(sizeof(int64_t));
  // The new storage is obtained and cleared while the old one is still held.
  auto* fresh = static_cast<int64_t*>(AllocateMemory(bytes));
  std::memset(fresh, 0, static_cast<size_t>(bytes));
  FreeMemory(data_);
  data_ = fresh;
  size_ = count;
}

void SampleBlock::Release() {
  FreeMemory(data_);
  data_ = nullptr;
  size_ = 0;
}

// ---------------------------------------------------------------------------
// FastByteBuffer

namespace {

// Writes `count` values as 8 little-endian bytes each, first value first.
void StoreLittleEndian(const int64_t* values, int32_t count, uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, values, static_cast<size_t>(count) * sizeof(int64_t));
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const auto v = static_cast<uint64_t>(values[i]);
      for (int b = 0; b < 8; ++b) out[8 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
}

}  // namespace

FastByteBuffer::~FastByteBuffer() { std::free(data_); }

bool FastByteBuffer::Reserve(int64_t need) {
  if (need == 0 || need <= capacity_) return true;
  if (need > kMaximumCapacity) return false;
  int64_t new_capacity = need <= kMinimumAllocation ? kMinimumAllocation : need + kGrowthStep;
  if (new_capacity > kMaximumCapacity) new_capacity = kMaximumCapacity;
  // The store is working memory: a failed request leaves the buffer as it was.
  auto* fresh = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(new_capacity)));
  if (fresh == nullptr) return false;
  if (length_ > 0) std::memcpy(fresh, data_, static_cast<size_t>(length_));
  std::free(data_);
  data_ = fresh;
  capacity_ = static_cast<int32_t>(new_capacity);
  return true;
}

bool FastByteBuffer::SetData(const SampleBlock& block) {
  length_ = 0;
  const int64_t bytes = int64_t{block.size()} * static_cast<int64_t>(sizeof(int64_t));
  if (bytes == 0) return true;
  if (!Reserve(bytes)) return false;
  StoreLittleEndian(block.data(), block.size(), data_);
  length_ = static_cast<int32_t>(bytes);
  return true;
}

ByteSet FastByteBuffer::GetBytes() const {
  if (length_ == 0) return ByteSet();
  return ByteSet(data_, length_);
}

bool FastByteBuffer::Clear() {
  length_ = 0;
  return true;
}
