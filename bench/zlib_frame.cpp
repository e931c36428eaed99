// CompressBytes and DecompressBytes: the compressed frame around a one-shot
// zlib stream.

#include <zlib.h>

#include "bench/little_endian.h"
#include "bench/transforms.h"
#include "bench/working_buffer.h"

namespace {

constexpr int32_t kFrameHeaderBytes = 8;

}  // namespace

ByteSet CompressBytes(const ByteSet& data) {
  const int32_t n = data.size();
  // The output capacity N / 1000 + N + 1024 is more than zlib's worst case
  // (N plus 0.1 % plus 12 bytes), so compression never runs short of room.
  const int64_t capacity = int64_t{n} / 1000 + n + 1024;
  if (capacity + kFrameHeaderBytes > INT32_MAX) return ByteSet();
  WorkingBuffer work(static_cast<size_t>(capacity + kFrameHeaderBytes));
  if (!work.ok()) return ByteSet();
  uint8_t* frame = work.data();
  StoreLittleEndian32(frame, static_cast<int32_t>(kCompressedFrameTag));
  StoreLittleEndian32(frame + 4, n);
  if (n == 0) return ByteSet(frame, kFrameHeaderBytes);
  // One call at the default level: deflate, window bits 15 (zlib header and
  // Adler-32 trailer), memory level 8, default strategy, Z_FINISH.
  auto stream_length = static_cast<uLongf>(capacity);
  if (compress(frame + kFrameHeaderBytes, &stream_length, data.data(), static_cast<uLong>(n)) !=
      Z_OK) {
    return ByteSet();
  }
  return ByteSet(frame, kFrameHeaderBytes + static_cast<int32_t>(stream_length));
}

ByteSet DecompressBytes(const ByteSet& data) {
  const int32_t n = data.size();
  if (n < kFrameHeaderBytes) return ByteSet();
  if (static_cast<uint32_t>(LoadLittleEndian32(data.data())) != kCompressedFrameTag) {
    return ByteSet();
  }
  // The output may be up to twice the recorded length; a length whose double
  // does not fit an int32 count is refused before anything is allocated.
  const int32_t recorded = LoadLittleEndian32(data.data() + 4);
  if (recorded <= 0 || recorded > INT32_MAX / 2) return ByteSet();
  const int32_t capacity = 2 * recorded;
  WorkingBuffer work(static_cast<size_t>(capacity));
  if (!work.ok()) return ByteSet();
  // uncompress succeeds only when the stream ends properly (Adler-32 checked)
  // within the capacity; it stops there and leaves any further bytes unread.
  auto produced = static_cast<uLongf>(capacity);
  if (uncompress(work.data(), &produced, data.data() + kFrameHeaderBytes,
                 static_cast<uLong>(n - kFrameHeaderBytes)) != Z_OK) {
    return ByteSet();
  }
  return ByteSet(work.data(), static_cast<int32_t>(produced));
}
