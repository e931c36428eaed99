// The fuzzers of the readers of files hand their input over as a file: one
// in memory (memfd), named by its /proc/self/fd path, rewritten each run.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The path of a file that now holds exactly `bytes`.
inline std::string AsFile(const uint8_t* bytes, size_t size) {
  static const int fd = memfd_create("zorvandi-fuzz", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) __builtin_trap();
  for (size_t done = 0; done < size;) {
    const ssize_t count = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (count <= 0) __builtin_trap();
    done += static_cast<size_t>(count);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}
