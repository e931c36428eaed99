// EncryptBytes and DecryptBytes: the DES cipher frame and the RC4 form.
//
// Each call copies its input once into a working buffer, works there in
// place, and copies the outcome once into the new ByteSet.

#include <cstring>

#include "bench/des.h"
#include "bench/little_endian.h"
#include "bench/rc4.h"
#include "bench/transforms.h"
#include "bench/working_buffer.h"

namespace {

constexpr int32_t kLengthFieldBytes = 4;
constexpr int32_t kDesBlockBytes = 8;
// The most a frame adds to its payload: the length field and up to 7 zero
// bytes of padding.
constexpr int32_t kLargestFrameOverhead = kLengthFieldBytes + kDesBlockBytes - 1;

ByteSet Rc4Transform(const ByteSet& data, std::string_view password) {
  if (data.empty()) return ByteSet();
  const auto size = static_cast<size_t>(data.size());
  WorkingBuffer work(size);
  if (!work.ok()) return ByteSet();
  std::memcpy(work.data(), data.data(), size);
  Rc4XorInPlace(password, work.data(), size);
  return ByteSet(work.data(), data.size());
}

ByteSet DesEncrypt(const ByteSet& data, std::string_view password) {
  const int32_t length = data.size();
  if (length == 0) return ByteSet();
  // The frame length is L + 4 rounded up to a multiple of 8. Near the top of
  // the int32 range it no longer fits a ByteSet.
  const int64_t frame =
      (int64_t{length} + kLengthFieldBytes + kDesBlockBytes - 1) / kDesBlockBytes * kDesBlockBytes;
  if (frame > INT32_MAX) return ByteSet();
  const auto frame_size = static_cast<size_t>(frame);
  WorkingBuffer work(frame_size);
  if (!work.ok()) return ByteSet();
  uint8_t* bytes = work.data();
  StoreLittleEndian32(bytes, length);
  std::memcpy(bytes + kLengthFieldBytes, data.data(), static_cast<size_t>(length));
  const size_t used = kLengthFieldBytes + static_cast<size_t>(length);
  std::memset(bytes + used, 0, frame_size - used);
  const DesKeySchedule schedule = MakeDesKeySchedule(FoldKey(password), DesDirection::kEncrypt);
  DesEcbInPlace(schedule, bytes, frame_size / kDesBlockBytes);
  return ByteSet(bytes, static_cast<int32_t>(frame));
}

ByteSet DesDecrypt(const ByteSet& data, std::string_view password) {
  const int32_t n = data.size();
  if (n == 0 || n % kDesBlockBytes != 0) return ByteSet();
  const auto size = static_cast<size_t>(n);
  WorkingBuffer work(size);
  if (!work.ok()) return ByteSet();
  uint8_t* bytes = work.data();
  std::memcpy(bytes, data.data(), size);
  const DesKeySchedule schedule = MakeDesKeySchedule(FoldKey(password), DesDirection::kDecrypt);
  DesEcbInPlace(schedule, bytes, size / kDesBlockBytes);
  // A frame of d payload bytes is d + 4 rounded up to a multiple of 8 long.
  // Anything else (another password, damaged data) is turned away. The sum
  // is taken in 64 bits: d comes from the data and may be near INT32_MAX.
  const int32_t d = LoadLittleEndian32(bytes);
  if (d <= 0 || d > n - kLengthFieldBytes || int64_t{n} > int64_t{d} + kLargestFrameOverhead) {
    return ByteSet();
  }
  return ByteSet(bytes + kLengthFieldBytes, d);
}

}  // namespace

ByteSet EncryptBytes(const ByteSet& data, std::string_view password, int32_t algorithm) {
  if (algorithm == kCipherAlgorithmRc4) return Rc4Transform(data, password);
  return DesEncrypt(data, password);
}

ByteSet DecryptBytes(const ByteSet& data, std::string_view password, int32_t algorithm) {
  if (algorithm == kCipherAlgorithmRc4) return Rc4Transform(data, password);
  return DesDecrypt(data, password);
}
