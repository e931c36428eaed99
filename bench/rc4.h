// The RC4 stream cipher with its standard key scheduling and output
// generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// XORs the RC4 keystream for `key` into `size` bytes at `data`. The key is
// used byte for byte; an empty key skips the key scheduling, so the output
// generation starts from the identity permutation.
void Rc4XorInPlace(std::string_view key, uint8_t* data, size_t size);
