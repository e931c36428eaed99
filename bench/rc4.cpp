/*
 * Runs standard RC4 on a local 256-byte state: key scheduling permutes it, then each data byte is
 * XORed with one keystream byte.
 */
#include "bench/rc4.h"

#include <utility>

void Rc4XorInPlace(std::string_view key, uint8_t* data, size_t size) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  if (!key.empty()) {
    uint8_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
      // The uint8_t casts keep j and every index modulo 256.
      j = static_cast<uint8_t>(j + s[i] + static_cast<uint8_t>(key[i % key.size()]));
      std::swap(s[i], s[j]);
    }
  }
  uint8_t i = 0;
  uint8_t j = 0;
  for (size_t n = 0; n < size; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    data[n] ^= s[static_cast<uint8_t>(s[i] + s[j])];
  }
}
