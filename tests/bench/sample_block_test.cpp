// The generator, the sample block with its fill, and the FastByteBuffer that
// makes the block's byte image.
#include "bench/sample_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "bench/uptime.h"
#include "tests/bench/emulator.h"
#include "tests/bench/memory_limit.h"

namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kImageBytes = kSampleCount * 8;

// A model of the generator written from its definition (it is the classic
// rand() of the Microsoft C runtime): state * 214013 + 2531011 modulo 2^32,
// output bits 16 to 30.
struct ModelGenerator {
  uint32_t state;
  int32_t Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
  }
};

std::vector<int32_t> Draw(int count) {
  std::vector<int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(DrawRandom());
  return values;
}

std::vector<uint8_t> Bytes(const ByteSet& bytes) {
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

// ---------------------------------------------------------------------------
// Generator

TEST(Generator, SeedOneGivesTheWellKnownSequence) {
  SeedRandom(1);
  EXPECT_EQ(Draw(9),
            (std::vector<int32_t>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962}));
}

TEST(Generator, SeedZeroGivesTheWellKnownSequence) {
  SeedRandom(0);
  EXPECT_EQ(Draw(3), (std::vector<int32_t>{38, 7719, 21238}));
}

TEST(Generator, NegativeSeedsUseTheir32BitPattern) {
  SeedRandom(-1);
  ModelGenerator model{0xFFFFFFFFu};
  EXPECT_EQ(DrawRandom(), model.Next());
  SeedRandom(kInt32Min);
  model.state = 0x80000000u;
  EXPECT_EQ(DrawRandom(), model.Next());
}

struct BoundsCase {
  int32_t min;
  int32_t max;
  bool advances;
  int32_t lo;       // the result is lo + r % modulus for the output r
  int64_t modulus;  // of the step, or lo itself when the state stays
};

TEST(Generator, DrawRandomOrdersClampsAndLimitsItsBounds) {
  const BoundsCase cases[] = {
      {5, 5, false, 5, 0},
      {-5, -3, false, 0, 0},  // both negative: 0 and 0
      {kInt32Min, 0, false, 0, 0},
      {100, 10, true, 10, 91},  // swapped
      {10, 100, true, 10, 91},
      {-7, 3, true, 0, 4},  // negative min counts as 0
      {7, -1, true, 0, 8},  // negative max counts as 0, then swapped
      {0, 1, true, 0, 2},
      {0, 100000, true, 0, 100001},         // the fill's bounds: the output itself
      {0, kInt32Max, true, 0, 2147483647},  // range limited to 2147483646
      {kInt32Max, 0, true, 0, 2147483647},
      {1, kInt32Max, true, 1, 2147483647},
      {40000, 40010, true, 40000, 11},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "DrawRandom(" << c.min << ", " << c.max << ")");
    SeedRandom(20240613);
    ModelGenerator model{20240613u};
    const int32_t value = DrawRandom(c.min, c.max);
    if (c.advances) {
      EXPECT_EQ(value, c.lo + model.Next() % c.modulus);
    } else {
      EXPECT_EQ(value, c.lo);
    }
    // The generator moved by exactly one step, or not at all.
    EXPECT_EQ(DrawRandom(), model.Next());
  }
}

TEST(Generator, FillBoundsNeverExceed32767) {
  SeedRandom(987654321);
  for (int i = 0; i < 100000; ++i) {
    const int32_t value = DrawRandom(0, 100000);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}

TEST(Generator, EachThreadHasItsOwnStateStartingFromOne) {
  SeedRandom(5);
  ModelGenerator model{5u};
  EXPECT_EQ(DrawRandom(), model.Next());
  std::vector<int32_t> other_thread;
  std::thread([&other_thread] { other_thread = Draw(3); }).join();
  EXPECT_EQ(other_thread, (std::vector<int32_t>{41, 18467, 6334}));
  // The other thread's draws did not move this thread's state.
  EXPECT_EQ(DrawRandom(), model.Next());
}

// Finds the seed in [from, to] (uptime readings, wrapping like the counter)
// plus `offset` whose first outputs are `draws`; false if there is none.
bool SeedBetween(int32_t from, int32_t to, uint32_t offset, const std::vector<int32_t>& draws,
                 uint32_t* seed) {
  for (uint32_t t = static_cast<uint32_t>(from);; ++t) {
    ModelGenerator model{t + offset};
    bool same = true;
    for (int32_t d : draws) same = same && model.Next() == d;
    if (same) {
      *seed = t + offset;
      return true;
    }
    if (t == static_cast<uint32_t>(to)) return false;
  }
}

TEST(GeneratorDeathTest, SeedWithoutArgumentAddsAnAdvancingCounterToTheUptime) {
  if (kUnderEmulator) GTEST_SKIP() << kNoDeathTestsUnderEmulator;
  // The child re-runs this test in a new process, where the counter is 0.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int32_t t0 = GetUptimeMs();
        SeedRandom();
        const int32_t t1 = GetUptimeMs();
        const std::vector<int32_t> first = Draw(4);
        uint32_t seed1 = 0;
        if (!SeedBetween(t0, t1, 0, first, &seed1)) std::_Exit(1);
        // The counter advanced by ((uptime + counter) & 0xFF) + 100.
        const uint32_t counter = (seed1 & 0xFFu) + 100u;
        const int32_t t2 = GetUptimeMs();
        SeedRandom();
        const int32_t t3 = GetUptimeMs();
        uint32_t seed2 = 0;
        if (!SeedBetween(t2, t3, counter, Draw(4), &seed2)) std::_Exit(2);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// SampleBlock and FillSampleBlock

TEST(FillSampleBlock, FirstElementsOfSeedsOneAndZero) {
  SampleBlock block;
  SeedRandom(1);
  FillSampleBlock(block, [] {});
  ASSERT_EQ(block.size(), kSampleCount);
  EXPECT_EQ(block.data()[0], 763481);
  EXPECT_EQ(block.data()[1], 507994224);
  EXPECT_EQ(block.data()[2], 336998086);

  SeedRandom(0);
  FillSampleBlock(block, [] {});
  EXPECT_EQ(block.data()[0], 314560);  // 38 * 7719 + 21238
}

TEST(FillSampleBlock, StepRunsOnceAfterEachStoredElementAndSharesTheGenerator) {
  SampleBlock block;
  SeedRandom(77);
  // The model: three draws x, y, z for each element, then whatever the step
  // draws. A step that draws one value shows that the fill reads the state
  // anew after every step and that each element took exactly three draws.
  ModelGenerator model{77u};
  std::vector<int64_t> expected_elements;
  std::vector<int32_t> expected_step_draws;
  for (int32_t j = 0; j < kSampleCount; ++j) {
    const int64_t x = model.Next();
    const int64_t y = model.Next();
    const int64_t z = model.Next();
    expected_elements.push_back(x * y + z);
    expected_step_draws.push_back(model.Next());
  }

  int32_t steps = 0;
  bool stored_before_step = true;
  bool later_elements_still_zero = true;
  std::vector<int32_t> step_draws;
  FillSampleBlock(block, [&] {
    const int64_t* values = block.data();
    if (values[steps] != expected_elements[steps]) stored_before_step = false;
    if (steps + 1 < kSampleCount && values[steps + 1] != 0) later_elements_still_zero = false;
    step_draws.push_back(DrawRandom());
    ++steps;
  });

  EXPECT_EQ(steps, kSampleCount);
  EXPECT_TRUE(stored_before_step);
  EXPECT_TRUE(later_elements_still_zero);
  EXPECT_EQ(step_draws, expected_step_draws);
  EXPECT_EQ(std::vector<int64_t>(block.data(), block.data() + block.size()), expected_elements);
}

TEST(FillSampleBlock, EveryRoundTakesNewStorageAndRewritesEveryElement) {
  SampleBlock block;
  SeedRandom(3);
  ModelGenerator model{3u};
  FillSampleBlock(block, [] {});
  const int64_t* first_storage = block.data();
  for (int32_t j = 0; j < 3 * kSampleCount; ++j) model.Next();

  // The next round continues the sequence; its storage was obtained while
  // the old one was still held, so it cannot be the same.
  FillSampleBlock(block, [] {});
  EXPECT_NE(block.data(), first_storage);
  ASSERT_EQ(block.size(), kSampleCount);
  bool all_match = true;
  for (int32_t j = 0; j < kSampleCount; ++j) {
    const int64_t x = model.Next();
    const int64_t y = model.Next();
    const int64_t z = model.Next();
    all_match = all_match && block.data()[j] == x * y + z;
  }
  EXPECT_TRUE(all_match);
}

TEST(SampleBlock, ReleaseEmptiesTheBlock) {
  SampleBlock block;
  EXPECT_EQ(block.size(), 0);
  EXPECT_EQ(block.data(), nullptr);
  FillSampleBlock(block, [] {});
  block.Release();
  EXPECT_EQ(block.size(), 0);
  EXPECT_EQ(block.data(), nullptr);
}

// ---------------------------------------------------------------------------
// The byte image and FastByteBuffer

TEST(ByteImage, SeedOneImageStartsWithTheKnownBytes) {
  SampleBlock block;
  SeedRandom(1);
  FillSampleBlock(block, [] {});
  FastByteBuffer buffer;
  ASSERT_TRUE(buffer.SetData(block));
  const ByteSet image = buffer.GetBytes();
  ASSERT_EQ(image.size(), kImageBytes);
  const std::vector<uint8_t> head(image.data(), image.data() + 16);
  EXPECT_EQ(head, (std::vector<uint8_t>{0x59, 0xA6, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x60,
                                        0x47, 0x1E, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ByteImage, EachElementIsItsLittleEndianTwosComplementAndNothingElse) {
  SampleBlock block;
  SeedRandom(42);
  FillSampleBlock(block, [] {});
  FastByteBuffer buffer;
  ASSERT_TRUE(buffer.SetData(block));
  const ByteSet image = buffer.GetBytes();
  ASSERT_EQ(image.size(), kImageBytes);
  bool encoded = true;
  bool small = true;
  for (int32_t j = 0; j < kSampleCount; ++j) {
    const auto value = static_cast<uint64_t>(block.data()[j]);
    const uint8_t* element = image.data() + 8 * j;
    for (int b = 0; b < 8; ++b) {
      encoded = encoded && element[b] == static_cast<uint8_t>(value >> (8 * b));
    }
    // Every value is below 2^30.
    small = small && element[3] <= 0x3F && element[4] == 0 && element[5] == 0 && element[6] == 0 &&
            element[7] == 0;
  }
  EXPECT_TRUE(encoded);
  EXPECT_TRUE(small);
}

TEST(ByteImage, ExtremeValuesSerialiseAsTwosComplement) {
  SampleBlock block;
  block.Redefine(3);
  block.data()[0] = 1073709056;  // 32767 * 32767 + 32767, the largest sample value
  block.data()[1] = -2;
  block.data()[2] = 0x0102030405060708;
  FastByteBuffer buffer;
  ASSERT_TRUE(buffer.SetData(block));
  EXPECT_EQ(Bytes(buffer.GetBytes()),
            (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x3F, 0x00, 0x00, 0x00, 0x00,  //
                                  0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
                                  0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
}

TEST(FastByteBuffer, NewBufferIsEmpty) {
  FastByteBuffer buffer;
  EXPECT_EQ(buffer.length(), 0);
  EXPECT_EQ(buffer.capacity(), 0);
  EXPECT_TRUE(buffer.GetBytes().empty());
}

TEST(FastByteBuffer, RoundsReplaceTheContentAndReuseTheStore) {
  SampleBlock block;
  FastByteBuffer buffer;
  SeedRandom(1);
  FillSampleBlock(block, [] {});
  ASSERT_TRUE(buffer.SetData(block));
  EXPECT_EQ(buffer.length(), 1664000);
  EXPECT_EQ(buffer.capacity(), 1674240);  // 1,664,000 + the growth step
  const ByteSet first = buffer.GetBytes();

  FillSampleBlock(block, [] {});
  ASSERT_TRUE(buffer.SetData(block));
  EXPECT_EQ(buffer.length(), 1664000);  // not 3,328,000
  EXPECT_EQ(buffer.capacity(), 1674240);
  const ByteSet second = buffer.GetBytes();
  EXPECT_EQ(second.size(), 1664000);
  EXPECT_FALSE(second == first);

  EXPECT_TRUE(buffer.Clear());
  EXPECT_EQ(buffer.length(), 0);
  EXPECT_EQ(buffer.capacity(), 1674240);
  EXPECT_TRUE(buffer.GetBytes().empty());
}

TEST(FastByteBuffer, StoreGrowsByTheStepFromTheMinimumAndNeverShrinks) {
  struct Step {
    int32_t elements;
    int32_t length;
    int32_t capacity;
  };
  // One buffer, one block size after the other.
  const Step steps[] = {
      {0, 0, 0},             // nothing to append: no storage yet
      {1, 8, 10240},         // the minimum allocation
      {1280, 10240, 10240},  // exactly the minimum fits
      {1281, 10248, 20488},  // need + growth step
      {1, 8, 20488},         // never shrinks
      {0, 0, 20488},
      {2600, 20800, 31040},
  };
  FastByteBuffer buffer;
  SampleBlock block;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.elements << " elements");
    block.Redefine(step.elements);
    for (int32_t j = 0; j < step.elements; ++j) block.data()[j] = j;
    ASSERT_TRUE(buffer.SetData(block));
    EXPECT_EQ(buffer.length(), step.length);
    EXPECT_EQ(buffer.capacity(), step.capacity);
    const ByteSet bytes = buffer.GetBytes();
    ASSERT_EQ(bytes.size(), step.length);
    if (step.elements > 0) {
      EXPECT_EQ(bytes.data()[8 * (step.elements - 1)], (step.elements - 1) & 0xFF);
    }
  }
}

TEST(FastByteBuffer, GetBytesReturnsACopy) {
  SampleBlock block;
  block.Redefine(2);
  block.data()[0] = 0x1122;
  block.data()[1] = 0x3344;
  FastByteBuffer buffer;
  ASSERT_TRUE(buffer.SetData(block));
  ByteSet copy = buffer.GetBytes();
  copy.data()[0] = 0xEE;
  block.data()[1] = 0;  // the buffer holds its own bytes, not the block's
  const ByteSet again = buffer.GetBytes();
  EXPECT_EQ(again.data()[0], 0x22);
  EXPECT_EQ(again.data()[8], 0x44);
  EXPECT_EQ(buffer.length(), 16);
}

// ---------------------------------------------------------------------------
// Running out of memory: the buffer's store fails softly, the program's data
// (block storage, the ByteSet of GetBytes) ends in the fatal report.

class SampleBlockMemoryDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!kAddressSpaceCapsWork) GTEST_SKIP() << "address-space caps do not work under ASan";
    if (kUnderEmulator) GTEST_SKIP() << kNoDeathTestsUnderEmulator;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(SampleBlockMemoryDeathTest, BufferStoreThatCannotGrowLeavesTheBufferEmpty) {
  EXPECT_EXIT(
      {
        KeepLargeBlocksOutOfTheHeap();
        SampleBlock block;
        FillSampleBlock(block, [] {});
        FastByteBuffer buffer;
        if (!CapAddressSpace(512 * 1024)) std::_Exit(3);
        const bool stored = buffer.SetData(block);
        const bool empty = buffer.length() == 0 && buffer.capacity() == 0;
        const bool no_bytes = buffer.GetBytes().empty();
        std::_Exit(!stored && empty && no_bytes ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(SampleBlockMemoryDeathTest, BlockStorageThatCannotBeObtainedIsFatal) {
  EXPECT_EXIT(
      {
        KeepLargeBlocksOutOfTheHeap();
        SampleBlock block;
        if (!CapAddressSpace(512 * 1024)) std::_Exit(3);
        FillSampleBlock(block, [] {});
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "分配 1664000 字节内存失败!");
}

TEST_F(SampleBlockMemoryDeathTest, ImageThatCannotBeObtainedIsFatal) {
  EXPECT_EXIT(
      {
        KeepLargeBlocksOutOfTheHeap();
        SampleBlock block;
        FillSampleBlock(block, [] {});
        FastByteBuffer buffer;
        if (!buffer.SetData(block)) std::_Exit(4);
        if (!CapAddressSpace(512 * 1024)) std::_Exit(3);
        const ByteSet image = buffer.GetBytes();
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "分配 1664000 字节内存失败!");
}

}  // namespace
