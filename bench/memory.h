// The memory service for the program's data: the sample block, every ByteSet
// and the texts of the test. A request that cannot be met is fatal: it ends in
// the fatal report "分配 %d 字节内存失败!" with the requested size.
//
// The service lives beside the core so that the core can use it without
// knowing the window; its fatal report goes to the installed BenchHost
// (bench/host.h), whose report_fatal the shell fills in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Hands a failure to the installed host's report_fatal; never returns.
[[noreturn]] void ReportFatal(std::string_view message, int32_t code);

// Returns a block of `size` bytes whose contents are not cleared. A request of
// 0 bytes gives a valid block too. A negative size or a failed request ends
// the program through ReportFatal.
void* AllocateMemory(int32_t size);

// Gives back a block from AllocateMemory; nullptr does nothing.
void FreeMemory(void* block) noexcept;

// The message of a failed request: "分配 <size> 字节内存失败!".
std::string AllocationFailureMessage(int32_t size);

// The test obtains and releases blocks of 1.6 to 3.3 MB several times per
// round. By default glibc maps such blocks afresh and hands them back to the
// system when they are released, so each round would pay for thousands of
// new pages (page faults and the kernel's zeroing): milliseconds per round
// that are no part of the work being measured. After this call blocks of up
// to 32 MB stay in the heap instead, and are reused by the next requests.
//
// It sets the heap policy of the whole process, so each program that runs
// rounds calls it once at its start: the window, zorvandi-bench and the
// benchmarks.
void KeepLargeBlocksInHeap();
