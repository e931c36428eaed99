/*
 * Manages ByteSet's storage: AllocateMemory supplies it only for positive sizes, and FreeMemory
 * returns it on destruction and on move assignment. Copies go through the copying constructor, and
 * a moved-from set is left empty.
 */
#include "bench/byte_set.h"

#include <cstring>
#include <utility>

#include "bench/memory.h"

ByteSet ByteSet::Uninitialized(int32_t size) {
  ByteSet bytes;
  if (size > 0) {
    bytes.data_ = static_cast<uint8_t*>(AllocateMemory(size));
    bytes.size_ = size;
  }
  return bytes;
}

ByteSet::ByteSet(const void* data, int32_t size) : ByteSet(Uninitialized(size)) {
  if (size_ > 0) std::memcpy(data_, data, static_cast<size_t>(size_));
}

ByteSet::ByteSet(const ByteSet& other) : ByteSet(other.data_, other.size_) {}

ByteSet& ByteSet::operator=(const ByteSet& other) {
  // Builds a full copy first and then move-assigns it, so the old bytes are released only after
  // the new ones exist.
  if (this != &other) *this = ByteSet(other);
  return *this;
}

ByteSet::ByteSet(ByteSet&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteSet& ByteSet::operator=(ByteSet&& other) noexcept {
  if (this != &other) {
    FreeMemory(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ByteSet::~ByteSet() { FreeMemory(data_); }

bool operator==(const ByteSet& a, const ByteSet& b) {
  // Two empty sets compare equal without memcmp, since their data pointers may be null.
  return a.size_ == b.size_ &&
         (a.size_ == 0 || std::memcmp(a.data_, b.data_, static_cast<size_t>(a.size_)) == 0);
}
