// DecryptBytes on arbitrary bytes, DES and RC4: no crash, no undefined
// behaviour, the input is left alone, and what is accepted is consistent.
#include <cstddef>
#include <cstdint>

#include "bench/transforms.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const CipherFuzzInput input = ReadCipherFuzzInput(bytes, size);
  const ByteSet before = input.data;
  const ByteSet decrypted = DecryptBytes(input.data, input.password, input.algorithm);
  FUZZ_CHECK(input.data == before);
  const int32_t n = input.data.size();
  if (input.algorithm == kCipherAlgorithmRc4) {
    // RC4 has no frame: every input decrypts, and encrypting gives it back.
    FUZZ_CHECK(decrypted.size() == n);
    FUZZ_CHECK(EncryptBytes(decrypted, input.password, input.algorithm) == input.data);
  } else if (!decrypted.empty()) {
    // An accepted frame is its payload plus 4, rounded up to 8, long; the
    // payload encrypts to a frame of that length and back.
    const int32_t d = decrypted.size();
    FUZZ_CHECK(n % 8 == 0 && d <= n - 4 && n < d + 12);
    const ByteSet again = EncryptBytes(decrypted, input.password, input.algorithm);
    FUZZ_CHECK(again.size() == n);
    FUZZ_CHECK(DecryptBytes(again, input.password, input.algorithm) == decrypted);
  }
  return 0;
}
