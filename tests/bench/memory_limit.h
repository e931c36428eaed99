// Caps the address space of the test process, so that requests for memory
// fail the way they do on a machine that has run out. Used inside death
// tests, whose child process is the only one that sees the cap.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVANDI_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVANDI_TEST_ASAN 1
#endif
#endif
#ifndef ZORVANDI_TEST_ASAN
#define ZORVANDI_TEST_ASAN 0
#endif

// AddressSanitizer reserves terabytes of shadow memory and aborts on a failed
// request, so address-space caps say nothing under it.
constexpr bool kAddressSpaceCapsWork = !ZORVANDI_TEST_ASAN;

// Makes every large block a mapping of its own that goes back to the system
// when freed. Otherwise malloc raises its mapping threshold after the first
// large free and serves later requests from freed heap memory, which no cap
// on the address space can refuse.
inline void KeepLargeBlocksOutOfTheHeap() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

// The current size of the address space in bytes, or -1.
inline int64_t AddressSpaceBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  long pages = -1;
  const int read = std::fscanf(statm, "%ld", &pages);
  std::fclose(statm);
  return read == 1 ? int64_t{pages} * sysconf(_SC_PAGESIZE) : -1;
}

// Caps the address space at its current size plus `headroom` bytes; false
// when that cannot be done.
inline bool CapAddressSpace(int64_t headroom) {
  const int64_t now = AddressSpaceBytes();
  if (now < 0) return false;
  rlimit limit{};
  limit.rlim_cur = static_cast<rlim_t>(now + headroom);
  limit.rlim_max = limit.rlim_cur;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
