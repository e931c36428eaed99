// The four transforms in round order give back every input, with any
// password and either cipher.
#include <cstddef>
#include <cstdint>

#include "bench/transforms.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const CipherFuzzInput input = ReadCipherFuzzInput(bytes, size);
  const ByteSet encrypted = EncryptBytes(input.data, input.password, input.algorithm);
  const ByteSet compressed = CompressBytes(encrypted);
  const ByteSet decompressed = DecompressBytes(compressed);
  FUZZ_CHECK(decompressed == encrypted);
  const ByteSet decrypted = DecryptBytes(decompressed, input.password, input.algorithm);
  FUZZ_CHECK(decrypted == input.data);
  return 0;
}
