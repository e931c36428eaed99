// ByteSet: an owned byte string with a signed 32-bit length. It holds exactly
// its bytes; the empty ByteSet has length 0, with or without storage. Storage
// comes from the memory service, so a failed request is fatal.
#pragma once

#include <cstdint>

class ByteSet {
 public:
  ByteSet() = default;
  // Copies `size` bytes from `data`; a size of 0 (or less) gives the empty ByteSet.
  ByteSet(const void* data, int32_t size);
  // A ByteSet of `size` bytes whose contents are not yet written, for code
  // that produces its bytes in place.
  static ByteSet Uninitialized(int32_t size);

  ByteSet(const ByteSet& other);
  ByteSet& operator=(const ByteSet& other);
  ByteSet(ByteSet&& other) noexcept;
  ByteSet& operator=(ByteSet&& other) noexcept;
  ~ByteSet();

  const uint8_t* data() const { return data_; }
  uint8_t* data() { return data_; }
  int32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const ByteSet& a, const ByteSet& b);

 private:
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
};
