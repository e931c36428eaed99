#include "bench/memory.h"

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
