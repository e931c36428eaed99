#include "bench/memory.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void ReportToStandardError(std::string_view message, int32_t code) {
  std::fprintf(stderr, "运行时出错! 错误代码：%d 错误信息：%.*s\n", code,
               static_cast<int>(message.size()), message.data());
  std::_Exit(255);
}

FatalReportHandler g_fatal_handler = nullptr;

// The test obtains and releases blocks of 1.6 to 3.3 MB several times per
// round. By default glibc maps such blocks afresh and hands them back to the
// system when they are released, so each round would pay for thousands of
// new pages (page faults and the kernel's zeroing): milliseconds per round
// that are no part of the work being measured. Blocks of up to 32 MB stay in
// the heap instead, and are reused by the next requests.
constexpr int kLargestHeapBlock = 32 << 20;
[[maybe_unused]] const bool g_heap_keeps_large_blocks = [] {
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, 4 * kLargestHeapBlock);
  return true;
}();

}  // namespace

void SetFatalReportHandler(FatalReportHandler handler) { g_fatal_handler = handler; }

void ReportFatal(std::string_view message, int32_t code) {
  if (g_fatal_handler != nullptr) g_fatal_handler(message, code);
  // A handler that returns has not ended the program: end it here.
  ReportToStandardError(message, code);
}

std::string AllocationFailureMessage(int32_t size) {
  return "分配 " + std::to_string(size) + " 字节内存失败!";
}

void* AllocateMemory(int32_t size) {
  void* block = size >= 0 ? std::malloc(size > 0 ? static_cast<size_t>(size) : 1) : nullptr;
  if (block == nullptr) ReportFatal(AllocationFailureMessage(size), 0);
  return block;
}

void FreeMemory(void* block) noexcept { std::free(block); }
