// The bytes of whole rounds for fixed seeds: the sample block's byte image,
// the DES frame, the compressed frame and the round trip back. The score is
// only comparable across CPUs when every CPU makes exactly these bytes, so
// the cross builds run this test under emulation too (arm64, and s390x, whose
// byte order is the other one).
//
// Each stage is checked twice against one table of digests: the round's own
// bytes, and the same frames made by an independent implementation written
// here from the frames' definitions (bench/transforms.h) with OpenSSL's DES
// and zlib's streaming deflate. The table holds what that reference gives; a
// CPU on which either disagrees with it fails.
#include <gtest/gtest.h>
#include <zlib.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level DES interface, as a reference only
#include <openssl/des.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/byte_set.h"
#include "bench/round.h"
#include "bench/sample_block.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length and the 64-bit FNV-1a hash of a stage's bytes.
struct Digest {
  int64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const Digest&) const = default;
};

Digest DigestOf(const uint8_t* data, int64_t size) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (int64_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001B3u;
  }
  return {size, hash};
}

Digest DigestOf(const Bytes& bytes) {
  return DigestOf(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void PrintTo(const Digest& digest, std::ostream* out) {
  char text[48];
  std::snprintf(text, sizeof text, "{%lld, 0x%016llX}", static_cast<long long>(digest.size),
                static_cast<unsigned long long>(digest.hash));
  *out << text;
}

// ---------------------------------------------------------------------------
// The reference

void AppendLittleEndian(Bytes& out, uint64_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

// The generator (state * 214013 + 2531011 modulo 2^32, output bits 16 to 30)
// and the fill: three outputs x, y, z per value x * y + z, each value as 8
// little-endian bytes.
Bytes ReferenceImage(int32_t seed) {
  uint32_t state = static_cast<uint32_t>(seed);
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return uint64_t{(state >> 16) & 0x7FFFu};
  };
  Bytes image;
  image.reserve(8 * static_cast<size_t>(kSampleCount));
  for (int32_t i = 0; i < kSampleCount; ++i) {
    const uint64_t x = next();
    const uint64_t y = next();
    AppendLittleEndian(image, x * y + next(), 8);
  }
  return image;
}

// [length, 4 little-endian bytes][the bytes][zeros to a multiple of 8],
// encrypted block by block with OpenSSL's DES. The key folds the password
// (byte i XORed into key byte i mod 8); this DES takes each key byte's bits
// least significant first, so OpenSSL is given them reversed.
Bytes ReferenceDesFrame(const Bytes& plain, std::string_view password) {
  uint8_t key[8] = {};
  for (size_t i = 0; i < password.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(password[i]);
  DES_cblock standard_key;
  for (int i = 0; i < 8; ++i) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      reversed |= static_cast<uint8_t>(((key[i] >> bit) & 1) << (7 - bit));
    standard_key[i] = reversed;
  }
  DES_key_schedule schedule;
  DES_set_key_unchecked(&standard_key, &schedule);

  Bytes frame;
  AppendLittleEndian(frame, plain.size(), 4);
  frame.insert(frame.end(), plain.begin(), plain.end());
  frame.resize((frame.size() + 7) / 8 * 8, 0);
  for (size_t i = 0; i < frame.size(); i += 8) {
    DES_cblock block;
    std::copy(frame.begin() + static_cast<std::ptrdiff_t>(i),
              frame.begin() + static_cast<std::ptrdiff_t>(i + 8), block);
    DES_ecb_encrypt(&block, &block, &schedule, DES_ENCRYPT);
    std::copy(block, block + 8, frame.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return frame;
}

// [0D 0F 3E 03][length, 4 little-endian bytes][zlib stream at the default
// level, window bits 15, memory level 8, default strategy], deflated in one
// streaming call.
Bytes ReferenceZlibFrame(const Bytes& plain) {
  Bytes frame = {0x0D, 0x0F, 0x3E, 0x03};
  AppendLittleEndian(frame, plain.size(), 4);
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  Bytes deflated(deflateBound(&stream, static_cast<uLong>(plain.size())));
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = deflated.data();
  stream.avail_out = static_cast<uInt>(deflated.size());
  const int status = deflate(&stream, Z_FINISH);
  deflated.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return {};
  frame.insert(frame.end(), deflated.begin(), deflated.end());
  return frame;
}

// ---------------------------------------------------------------------------
// The round's own bytes

// The digests of one round's image, DES frame, compressed frame, and what
// decompressing and decrypting gave back.
struct RoundDigests {
  Digest image;
  Digest des_frame;
  Digest zlib_frame;
  Digest decompressed;
  Digest decrypted;
};

RoundDigests RunRound(int32_t seed) {
  RoundDigests digests;
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current;
  SeedRandom(seed);
  RunRoundSteps(
      block, buffer, current, [] {},
      [&digests](RoundStage stage, const ByteSet& bytes) {
        const Digest digest = DigestOf(bytes.data(), bytes.size());
        switch (stage) {
          case RoundStage::kFill:
            break;
          case RoundStage::kImage:
            digests.image = digest;
            break;
          case RoundStage::kEncrypt:
            digests.des_frame = digest;
            break;
          case RoundStage::kCompress:
            digests.zlib_frame = digest;
            break;
          case RoundStage::kDecompress:
            digests.decompressed = digest;
            break;
          case RoundStage::kDecrypt:
            digests.decrypted = digest;
            break;
        }
      });
  return digests;
}

struct RoundCase {
  int32_t seed;
  Digest image;
  Digest des_frame;
  Digest zlib_frame;
};

// The reference's digests (ReferenceImage, ReferenceDesFrame with
// kRoundPassword, ReferenceZlibFrame of that frame), as it gave them on
// x86-64, arm64 and s390x alike. The DES frame does not compress: its
// compressed frame is as long for every seed.
constexpr RoundCase kRounds[] = {
    {1,
     {1664000, 0x141291C25B50491A},
     {1664008, 0x0A55E826AEB178EF},
     {1664532, 0xC14B5C052174EE38}},
    {20261213,
     {1664000, 0x78E2180B9CB39E67},
     {1664008, 0x081AACB06AE56CAA},
     {1664532, 0x65DAE9E2D5A55723}},
};

TEST(RoundBytes, TheReferenceGivesTheTabledDigestsOnThisCpu) {
  for (const RoundCase& round : kRounds) {
    SCOPED_TRACE(testing::Message() << "seed " << round.seed);
    const Bytes image = ReferenceImage(round.seed);
    const Bytes des_frame = ReferenceDesFrame(image, kRoundPassword);
    EXPECT_EQ(DigestOf(image), round.image);
    EXPECT_EQ(DigestOf(des_frame), round.des_frame);
    EXPECT_EQ(DigestOf(ReferenceZlibFrame(des_frame)), round.zlib_frame);
  }
}

TEST(RoundBytes, EveryStageOfARoundGivesTheTabledDigests) {
  for (const RoundCase& round : kRounds) {
    SCOPED_TRACE(testing::Message() << "seed " << round.seed);
    const RoundDigests digests = RunRound(round.seed);
    EXPECT_EQ(digests.image, round.image);
    EXPECT_EQ(digests.des_frame, round.des_frame);
    EXPECT_EQ(digests.zlib_frame, round.zlib_frame);
    // The round trip gives back the DES frame, then the image.
    EXPECT_EQ(digests.decompressed, round.des_frame);
    EXPECT_EQ(digests.decrypted, round.image);
  }
}

}  // namespace
