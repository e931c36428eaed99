// The four buffer transforms that make up the measured work of a CPU-test
// round: encryption with a DES variant (or RC4), and zlib compression, each
// with its frame. Every transform reads its input without changing it and
// returns a new ByteSet; a transform that cannot do its work returns the
// empty ByteSet. Only the result's own storage comes from the memory service
// (a failed request there is fatal); working memory fails softly.
#pragma once

#include <cstdint>
#include <string_view>

#include "bench/byte_set.h"

// Values of the cipher operations' `algorithm` argument: 2 selects RC4, and
// 1 or any other value selects DES.
constexpr int32_t kCipherAlgorithmDes = 1;
constexpr int32_t kCipherAlgorithmRc4 = 2;

// The first four bytes of every compressed frame: 0D 0F 3E 03.
constexpr uint32_t kCompressedFrameTag = 0x033E0F0D;

// DES: the frame [length L, little-endian int32][the L input bytes][zero
// bytes up to a multiple of 8], encrypted in ECB mode with the key folded
// from the password. Empty input gives the empty result.
// RC4: the input XORed with the password's keystream, nothing added.
ByteSet EncryptBytes(const ByteSet& data, std::string_view password,
                     int32_t algorithm = kCipherAlgorithmDes);

// The inverse of EncryptBytes with the same password and algorithm. For DES
// the decrypted frame must have a length field d with 0 < d <= n - 4 and
// n < d + 12 (n the input length, a multiple of 8); otherwise, and for empty
// input, the result is empty.
ByteSet DecryptBytes(const ByteSet& data, std::string_view password,
                     int32_t algorithm = kCipherAlgorithmDes);

// The frame [tag][input length N, little-endian int32][zlib stream of the
// input at the default level]; for empty input just the 8 header bytes.
ByteSet CompressBytes(const ByteSet& data);

// The inverse of CompressBytes: inflates the stream into at most 2 * N bytes.
// Empty when the frame is shorter than 8 bytes, the tag differs, N <= 0 or
// 2 * N overflows, or the stream does not end properly within 2 * N bytes.
// Fewer than N bytes are accepted, and bytes after the stream are ignored.
ByteSet DecompressBytes(const ByteSet& data);
