// The sample data of one CPU-test round: a block of 208000 signed 64-bit
// values drawn from a seeded linear congruential generator, and the
// FastByteBuffer that turns the block into its 1,664,000-byte image.
#pragma once

#include <cstdint>

#include "bench/byte_set.h"

// Number of values that every fill gives the block.
constexpr int32_t kSampleCount = 208000;

// A one-dimensional growable array of int64, storage from the memory service
// (a failed request is fatal). Elements are stored contiguously in index order.
class SampleBlock {
 public:
  SampleBlock() = default;
  ~SampleBlock();
  SampleBlock(const SampleBlock&) = delete;
  SampleBlock& operator=(const SampleBlock&) = delete;

  // The largest count whose storage size fits a signed 32-bit byte count.
  static constexpr int32_t kMaxCount = 2147483647 / 8;

  int32_t size() const { return size_; }
  const int64_t* data() const { return data_; }
  int64_t* data() { return data_; }

  // Gives the block `count` elements (0 ... kMaxCount), all 0, without
  // keeping its contents. The new storage is obtained and zeroed before the
  // old one is released.
  void Redefine(int32_t count);
  // Empties the block and gives back its storage.
  void Release();

 private:
  int64_t* data_ = nullptr;
  int32_t size_ = 0;
};

// Sets the calling thread's generator state to the seed's 32-bit pattern.
// A thread that was never seeded starts from 1.
void SeedRandom(int32_t seed);
// Seeds with the millisecond uptime plus a process-wide counter that starts
// at 0, then advances the counter by ((uptime + counter) & 0xFF) + 100.
void SeedRandom();

// One value between the bounds. Negative bounds count as 0 and swapped
// bounds are put in order; equal bounds give that value without advancing
// the generator, otherwise the result is lo + (output mod (range + 1)) for
// one generator output in 0 ... 32767 (range limited to 2147483646).
int32_t DrawRandom(int32_t min = 0, int32_t max = 2147483647);

namespace sample_block_internal {
// Draws x, y and z with DrawRandom(0, 100000), in this order, and returns
// the sample value x * y + z computed in double and truncated toward zero.
int64_t DrawSampleValue();
}  // namespace sample_block_internal

// Redefines the block to kSampleCount fresh elements, all 0, then fills them
// in index order and runs `step` once after each element has been stored and
// before the next draw. Each element consumes exactly three generator steps,
// so the step after element j sees the state after 3j draws.
template <typename Step>
void FillSampleBlock(SampleBlock& block, Step&& step) {
  block.Redefine(kSampleCount);
  int64_t* values = block.data();
  for (int32_t i = 0; i < kSampleCount; ++i) {
    values[i] = sample_block_internal::DrawSampleValue();
    step();
  }
}

// Turns a sample block into its byte image: each element as 8 little-endian
// bytes, element 1 first, nothing else. Owns one growable byte store that is
// reused by every SetData and given back only on destruction.
class FastByteBuffer {
 public:
  FastByteBuffer() = default;
  ~FastByteBuffer();
  FastByteBuffer(const FastByteBuffer&) = delete;
  FastByteBuffer& operator=(const FastByteBuffer&) = delete;

  // Replaces the content with the block's byte image. When the store cannot
  // grow (its storage is working memory and fails softly), the buffer is
  // left empty and the result is false.
  bool SetData(const SampleBlock& block);
  // A copy of the bytes in use in a new ByteSet (empty when there are none).
  ByteSet GetBytes() const;
  // Sets the length to 0; the storage stays with the buffer. Always true.
  bool Clear();

  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }

  // The smallest storage the store ever obtains, the spare room added when
  // it grows, and the largest storage it may hold.
  static constexpr int32_t kMinimumAllocation = 10240;
  static constexpr int32_t kGrowthStep = 10240;
  static constexpr int32_t kMaximumCapacity = 2147483646;

 private:
  // Makes room for `need` bytes in use; false (and nothing changed) when the
  // request exceeds the maximum capacity or the storage cannot be obtained.
  bool Reserve(int64_t need);

  uint8_t* data_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};
