// The memory service's side of the core: where its fatal report goes, and the
// heap policy that only an explicit call sets.
#include "bench/memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/host.h"
#include "bench/uptime.h"
#include "tests/bench/emulator.h"
#include "tests/bench/memory_limit.h"

namespace {

// The size of the largest block of a round: DecompressBytes' output buffer.
constexpr int32_t kLargeBlock = 2 * 1664008;

class MemoryDeathTest : public testing::Test {
 protected:
  // Each check runs in a fresh process, which has set no heap policy and
  // installed no host.
  void SetUp() override {
    if (kUnderEmulator) GTEST_SKIP() << kNoDeathTestsUnderEmulator;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

void RecordingReport(std::string_view message, int32_t code) {
  std::fprintf(stderr, "host report %d %.*s\n", code, static_cast<int>(message.size()),
               message.data());
  std::_Exit(7);
}

void ReturningReport(std::string_view, int32_t) {}

void NoText(std::string_view) {}
void NoEvents() {}

const BenchHost kRecordingHost{&NoText, &NoEvents, &GetUptimeMs, &RecordingReport};
const BenchHost kReturningHost{&NoText, &NoEvents, &GetUptimeMs, &ReturningReport};

TEST_F(MemoryDeathTest, WithoutAHostTheReportGoesToStandardErrorWithStatus255) {
  EXPECT_EXIT(AllocateMemory(-8), testing::ExitedWithCode(255),
              "运行时出错! 错误代码：0 错误信息：分配 -8 字节内存失败!");
}

TEST_F(MemoryDeathTest, TheInstalledHostReceivesTheReport) {
  EXPECT_EXIT(
      {
        SetBenchHost(&kRecordingHost);
        ReportFatal("message", 12);
      },
      testing::ExitedWithCode(7), "host report 12 message");
}

TEST_F(MemoryDeathTest, AHostReportThatReturnsStillEndsTheProgram) {
  EXPECT_EXIT(
      {
        SetBenchHost(&kReturningHost);
        AllocateMemory(-1);
      },
      testing::ExitedWithCode(255), "分配 -1 字节内存失败!");
}

// mallinfo2's hblks counts the blocks that malloc mapped on their own.
bool LargeBlockIsMappedOnItsOwn() {
  const size_t mapped_before = mallinfo2().hblks;
  void* block = AllocateMemory(kLargeBlock);
  const bool mapped = mallinfo2().hblks > mapped_before;
  FreeMemory(block);
  return mapped;
}

TEST_F(MemoryDeathTest, LinkingTheCoreLeavesTheHeapPolicyAsItIs) {
  if (ZORVANDI_TEST_ASAN) GTEST_SKIP() << "AddressSanitizer has its own allocator";
  EXPECT_EXIT(std::_Exit(LargeBlockIsMappedOnItsOwn() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(MemoryDeathTest, AfterKeepLargeBlocksInHeapTheRoundsBlocksComeFromTheHeap) {
  if (ZORVANDI_TEST_ASAN) GTEST_SKIP() << "AddressSanitizer has its own allocator";
  EXPECT_EXIT(
      {
        KeepLargeBlocksInHeap();
        const bool first = LargeBlockIsMappedOnItsOwn();
        const bool second = LargeBlockIsMappedOnItsOwn();
        std::_Exit(!first && !second ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
