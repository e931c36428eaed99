// The working memory of a buffer transform. Unlike the program's data, it is
// taken straight from malloc: when a request fails the transform gives up and
// returns the empty ByteSet instead of ending the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class WorkingBuffer {
 public:
  explicit WorkingBuffer(size_t size)
      : data_(static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1))) {}
  ~WorkingBuffer() { std::free(data_); }
  WorkingBuffer(const WorkingBuffer&) = delete;
  WorkingBuffer& operator=(const WorkingBuffer&) = delete;

  // False when the memory could not be obtained.
  bool ok() const { return data_ != nullptr; }
  uint8_t* data() { return data_; }

 private:
  uint8_t* data_;
};
