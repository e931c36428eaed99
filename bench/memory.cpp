/*
 * Wraps malloc so that a failed or negative request ends the program, and tunes glibc's heap
 * thresholds.
 */
#include "bench/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <string>

#include "bench/host.h"

namespace {

constexpr int kLargestHeapBlock = 32 << 20;

}  // namespace

void KeepLargeBlocksInHeap() {
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  // Here the heap keeps up to 128 MB free at its top before trimming.
  mallopt(M_TRIM_THRESHOLD, 4 * kLargestHeapBlock);
}

void ReportFatal(std::string_view message, int32_t code) {
  if (void (*const report)(std::string_view, int32_t) = CurrentBenchHost().report_fatal) {
    report(message, code);
  }
  // A report that returns has not ended the program: end it here.
  ReportFatalToStandardError(message, code);
}

std::string AllocationFailureMessage(int32_t size) {
  return "分配 " + std::to_string(size) + " 字节内存失败!";
}

void* AllocateMemory(int32_t size) {
  // Zero asks malloc for one byte so a valid block returns; negative skips malloc and fails.
  void* block = size >= 0 ? std::malloc(size > 0 ? static_cast<size_t>(size) : 1) : nullptr;
  if (block == nullptr) ReportFatal(AllocationFailureMessage(size), 0);
  return block;
}

void FreeMemory(void* block) noexcept { std::free(block); }
