// The DES block cipher of the cipher transform: FIPS 46-3 DES with one
// departure in how key bytes become key bits, a key folded from a password
// text, and ECB over many blocks in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using DesKey = std::array<uint8_t, 8>;

// Folds a password text into a key: starting from eight zero bytes, byte i of
// the password is XORed into key byte i mod 8. No parity adjustment, no weak
// key check. The empty password gives the all-zero key.
DesKey FoldKey(std::string_view password);

enum class DesDirection { kEncrypt, kDecrypt };

// The 16 round keys of one key, in the order the block routine applies them
// (reversed for decryption). Round r uses words[2r] for S-boxes 1, 3, 5, 7
// and words[2r + 1] for S-boxes 2, 4, 6, 8, each 6-bit group in its own byte.
struct DesKeySchedule {
  uint32_t words[32];
};

// Builds the schedule with the standard PC-1, shifts and PC-2, except that
// the bits of every key byte enter PC-1 least significant first: key bit
// 8j + m + 1 is bit m of key byte j. So the most significant bit of each key
// byte has no effect, and standard DES is this routine run on a key whose
// bytes have their bits reversed.
DesKeySchedule MakeDesKeySchedule(const DesKey& key, DesDirection direction);

// Runs `block_count` 8-byte blocks through DES in place, each block by itself
// (ECB, no chaining), encrypting or decrypting as the schedule was built.
void DesEcbInPlace(const DesKeySchedule& schedule, uint8_t* data, size_t block_count);
