// The memory service for the program's data: the sample block, every ByteSet
// and the texts of the test. A request that cannot be met is fatal: it ends in
// the fatal report "分配 %d 字节内存失败!" with the requested size.
//
// The service lives beside the core so that the core can use it without
// knowing the window; the shell plugs its fatal report in with
// SetFatalReportHandler at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Receives a fatal report (message and code) and ends the program.
using FatalReportHandler = void (*)(std::string_view message, int32_t code);

// Installs the routine that fatal failures of the core end in. Without one,
// the report goes to standard error and the process exits with status 255.
void SetFatalReportHandler(FatalReportHandler handler);

// Hands a failure to the installed handler; never returns.
[[noreturn]] void ReportFatal(std::string_view message, int32_t code);

// Returns a block of `size` bytes whose contents are not cleared. A request of
// 0 bytes gives a valid block too. A negative size or a failed request ends
// the program through ReportFatal.
void* AllocateMemory(int32_t size);

// Gives back a block from AllocateMemory; nullptr does nothing.
void FreeMemory(void* block) noexcept;

// The message of a failed request: "分配 <size> 字节内存失败!".
std::string AllocationFailureMessage(int32_t size);
