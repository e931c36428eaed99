// DecompressBytes on arbitrary bytes: no crash, no undefined behaviour, the
// input is left alone, the output stays within twice the recorded length,
// and what comes out compresses and decompresses back to itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/little_endian.h"
#include "bench/transforms.h"
#include "fuzz/fuzz_input.h"

namespace {

// Recorded lengths that pass the frame checks are folded below this bound.
// A length near the top of the accepted range makes DecompressBytes take a
// buffer of up to 2 GB, whose shadow AddressSanitizer poisons on every run
// (0.4 s each), which would leave no time for anything else. The unit tests
// cover those lengths; lengths the checks refuse (N <= 0, 2 * N beyond
// int32) are passed on unchanged, since they allocate nothing.
constexpr int32_t kFoldedLengthBound = 4 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::vector<uint8_t> input(bytes, bytes + size);
  if (size >= 8) {
    const int32_t recorded = LoadLittleEndian32(input.data() + 4);
    if (recorded > kFoldedLengthBound && recorded <= INT32_MAX / 2) {
      StoreLittleEndian32(input.data() + 4, recorded % kFoldedLengthBound + 1);
    }
  }
  const ByteSet frame(input.data(), static_cast<int32_t>(input.size()));
  const ByteSet before = frame;
  const ByteSet decompressed = DecompressBytes(frame);
  FUZZ_CHECK(frame == before);
  if (!decompressed.empty()) {
    const int32_t recorded = LoadLittleEndian32(input.data() + 4);
    FUZZ_CHECK(recorded > 0 && decompressed.size() <= 2 * int64_t{recorded});
    FUZZ_CHECK(DecompressBytes(CompressBytes(decompressed)) == decompressed);
  }
  return 0;
}
