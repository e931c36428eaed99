// The four buffer transforms: the cipher frame, the compressed frame, crafted
// bad frames, and the round trip in round order.
#include "bench/transforms.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/des.h"
#include "bench/sample_block.h"
#include "tests/bench/emulator.h"
#include "tests/bench/memory_limit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The password for every DES case that does not pass its own; later tests change one character of
// it, or only its top bits, to pin down which password bits the key depends on.
constexpr std::string_view kPassword = "wolmuth305172846kqz";
// Length fields at these two limits probe sign handling, and checks like d + 12 that could wrap in
// int32.
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// The size is narrowed to int32_t, so vectors must stay below 2^31 bytes; the largest one here is
// 1,664,008.
ByteSet Set(const Bytes& bytes) {
  return ByteSet(bytes.data(), static_cast<int32_t>(bytes.size()));
}
// Copies the bytes back into a vector so that EXPECT_EQ can compare them with Bytes literals and
// print them.
Bytes Vec(const ByteSet& bytes) { return Bytes(bytes.data(), bytes.data() + bytes.size()); }

// The same seed always gives the same bytes, so a failure repeats run after run. Each byte is the
// low byte of one generator output.
Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// Cycles through one phrase, so unlike RandomBytes it compresses well; StreamWithDictionary also
// uses it as a dictionary.
Bytes Text(size_t size) {
  const std::string words = "the quick brown fox jumps over the lazy dog; ";
  Bytes out;
  while (out.size() < size) out.push_back(static_cast<uint8_t>(words[out.size() % words.size()]));
  return out;
}

// Writes the lowest byte first: 21 becomes 15 00 00 00, and -1 becomes FF FF FF FF.
void AppendLittleEndian32(Bytes& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The byte image of a block filled from the given seed, as a round makes it.
ByteSet RoundImage(int32_t seed) {
  // Seeding right before filling makes the image depend on `seed` alone, so RoundImage(2) can be
  // built twice and compared.
  SampleBlock block;
  SeedRandom(seed);
  FillSampleBlock(block, [] {});
  FastByteBuffer buffer;
  buffer.SetData(block);
  return buffer.GetBytes();
}

// Runs raw bytes through the DES block routine (verified on its own against
// published vectors and OpenSSL) with the key folded from `password`.
Bytes DesEcb(Bytes data, std::string_view password, DesDirection direction) {
  // Only whole 8-byte blocks are processed (size / 8); callers pass multiples of 8.
  DesEcbInPlace(MakeDesKeySchedule(FoldKey(password), direction), data.data(), data.size() / 8);
  return data;
}

// ---------------------------------------------------------------------------
// The cipher frame

TEST(CipherFrame, LengthIsInputPlusFourRoundedUpToEight) {
  // Each pair is the input length and the expected frame size. Worked case: 5 bytes plus the
  // 4-byte length field is 9, rounded up to 16. Empty input gives 0, not 8: it gets no frame at
  // all.
  const std::pair<size_t, int32_t> cases[] = {{0, 0},   {1, 8},   {2, 8},   {3, 8},
                                              {4, 8},   {5, 16},  {8, 16},  {12, 16},
                                              {13, 24}, {20, 24}, {21, 32}, {1000, 1008}};
  for (const auto& [length, expected] : cases) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    EXPECT_EQ(EncryptBytes(Set(RandomBytes(length, 1)), kPassword).size(), expected);
  }
  // The image is 1,664,000 bytes; adding 4 gives 1,664,004, which rounds up to 1,664,008. The
  // algorithm value 1 selects DES, as EveryAlgorithmValueButTwoSelectsDes shows.
  EXPECT_EQ(EncryptBytes(RoundImage(1), kPassword, 1).size(), 1664008);
}

TEST(CipherFrame, HoldsLengthPayloadAndZeroPaddingBeforeEncryption) {
  // Decrypting block by block with the bare DES routine shows the plain frame: length 3 with its
  // lowest byte first, then "abc", then one zero byte of padding.
  const Bytes abc = {0x61, 0x62, 0x63};
  const ByteSet encrypted = EncryptBytes(Set(abc), kPassword);
  ASSERT_EQ(encrypted.size(), 8);
  EXPECT_EQ(DesEcb(Vec(encrypted), kPassword, DesDirection::kDecrypt),
            (Bytes{0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00}));

  // 21 + 4 = 25 bytes, padded with 7 zero bytes to 32. Matching a block-by-block decryption also
  // shows that no block depends on the block before it.
  const Bytes payload = RandomBytes(21, 7);
  Bytes frame;
  AppendLittleEndian32(frame, 21);
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.resize(32, 0);
  EXPECT_EQ(DesEcb(Vec(EncryptBytes(Set(payload), kPassword)), kPassword, DesDirection::kDecrypt),
            frame);
}

TEST(CipherFrame, EmptyInputGivesEmptyResults) {
  // Empty input gives an empty result for both ciphers. Unlike CompressBytes, DES writes no frame
  // for it.
  for (int32_t algorithm : {kCipherAlgorithmDes, kCipherAlgorithmRc4}) {
    EXPECT_TRUE(EncryptBytes(ByteSet(), kPassword, algorithm).empty());
    EXPECT_TRUE(DecryptBytes(ByteSet(), kPassword, algorithm).empty());
  }
}

// A plaintext frame built by hand, so its length field can hold values that EncryptBytes never
// writes.
struct CraftedFrame {
  const char* what;
  int32_t length_field;  // the decrypted length d
  int32_t size;          // n, the length of the encrypted input
  bool accepted;
};

TEST(CipherFrame, DecryptAcceptsOnlyLengthsThatMatchTheFrameSize) {
  // Taken together, the cases accept d only when 1 <= d and 4 + d rounded up to a multiple of 8
  // equals n. With d = 5 and n = 16, 9 rounds up to 16 and the frame is accepted; with d = 4 and n
  // = 16 the frame should be 8 bytes, so it is refused. INT32_MAX - 11 makes d + 11 exactly
  // INT32_MAX: it does not wrap, and the frame is still refused.
  const CraftedFrame cases[] = {
      {"d = 0", 0, 8, false},
      {"d = -1", -1, 8, false},
      {"d = INT32_MIN", kInt32Min, 16, false},
      {"d beyond n - 4", 5, 8, false},
      {"d = n - 4", 4, 8, true},
      {"d = 1 in one block", 1, 8, true},
      {"frame too long for d (n = d + 12)", 4, 16, false},
      {"n = d + 11", 5, 16, true},
      {"d = n - 4 in two blocks", 12, 16, true},
      {"d = n - 3", 13, 16, false},
      {"d = INT32_MAX (d + 12 overflows int32)", kInt32Max, 16, false},
      {"d = INT32_MAX - 11", kInt32Max - 11, 16, false},
      {"d far below n", 3, 1664008, false},
      {"d = 1664000 in the image's frame size", 1664000, 1664008, true},
  };
  for (const CraftedFrame& c : cases) {
    SCOPED_TRACE(c.what);
    // Non-zero filler after the length field: the bytes after the payload
    // are not examined.
    Bytes frame = RandomBytes(static_cast<size_t>(c.size), 3);
    Bytes field;
    AppendLittleEndian32(field, c.length_field);
    std::copy(field.begin(), field.end(), frame.begin());
    // Encrypted with the bare DES routine, so the crafted length field goes through unchanged.
    const Bytes encrypted = DesEcb(frame, kPassword, DesDirection::kEncrypt);
    const ByteSet decrypted = DecryptBytes(Set(encrypted), kPassword);
    if (c.accepted) {
      // An accepted frame gives back exactly the d bytes that follow the length field.
      EXPECT_EQ(Vec(decrypted), Bytes(frame.begin() + 4, frame.begin() + 4 + c.length_field));
    } else {
      EXPECT_TRUE(decrypted.empty());
    }
  }
}

TEST(CipherFrame, DecryptRejectsLengthsThatAreNoMultipleOfEight) {
  // Sizes that are not a multiple of 8, including one near the image's frame size.
  for (size_t length : {1, 4, 7, 9, 12, 15, 17, 1664001}) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    // Truncating or extending a real frame, and bytes that are no frame.
    const Bytes good = Vec(EncryptBytes(Set(RandomBytes(length + 16, 5)), kPassword));
    EXPECT_TRUE(
        DecryptBytes(Set(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length))),
                     kPassword)
            .empty());
    // Random bytes of the same sizes are refused as well.
    EXPECT_TRUE(DecryptBytes(Set(RandomBytes(length, 9)), kPassword).empty());
  }
}

TEST(CipherFrame, WrongPasswordAndDamagedLengthBlockAreTurnedAway) {
  const Bytes payload = RandomBytes(100, 21);
  const Bytes encrypted = Vec(EncryptBytes(Set(payload), kPassword));
  // A password one character off, and the empty one, should each decrypt the first block to a
  // length field that does not fit the frame.
  EXPECT_TRUE(DecryptBytes(Set(encrypted), "wolmuth305172846kqy").empty());
  EXPECT_TRUE(DecryptBytes(Set(encrypted), "").empty());
  Bytes damaged = encrypted;
  // Flipping one bit in byte 2 changes the whole decrypted first block, length field included.
  damaged[2] ^= 0x10;
  EXPECT_TRUE(DecryptBytes(Set(damaged), kPassword).empty());
}

TEST(CipherFrame, DamagedLaterBlockChangesOnlyTheBytesItCovers) {
  const Bytes payload = RandomBytes(100, 22);
  Bytes encrypted = Vec(EncryptBytes(Set(payload), kPassword));
  // Under block-by-block decryption, damage stays inside this one block.
  encrypted[5 * 8 + 3] ^= 0x01;  // block 5 holds frame bytes 40 to 47, payload 36 to 43
  const Bytes decrypted = Vec(DecryptBytes(Set(encrypted), kPassword));
  ASSERT_EQ(decrypted.size(), payload.size());
  for (size_t i = 0; i < payload.size(); ++i) {
    if (i < 36 || i > 43) {
      EXPECT_EQ(decrypted[i], payload[i]) << "byte " << i;
    }
  }
  // The eight covered bytes are compared as a group: a single bit of ciphertext changes the
  // block's plaintext, but it need not change every byte.
  EXPECT_NE(Bytes(decrypted.begin() + 36, decrypted.begin() + 44),
            Bytes(payload.begin() + 36, payload.begin() + 44));
}

TEST(CipherFrame, PasswordsDifferingOnlyInTopBitsEncryptAlike) {
  std::string other(kPassword);
  // Setting bit 7 in three characters must not change the ciphertext, so the key does not use
  // those bits.
  other[0] = static_cast<char>(other[0] | 0x80);
  other[10] = static_cast<char>(other[10] | 0x80);
  other[17] = static_cast<char>(other[17] | 0x80);
  const ByteSet data = Set(RandomBytes(333, 4));
  const ByteSet a = EncryptBytes(data, kPassword);
  const ByteSet b = EncryptBytes(data, other);
  EXPECT_EQ(a, b);
  EXPECT_EQ(DecryptBytes(a, other), data);
  EXPECT_EQ(DecryptBytes(b, kPassword), data);
}

TEST(CipherFrame, DoubledEightBytePasswordEncryptsLikeTheEmptyOne) {
  const ByteSet data = Set(RandomBytes(64, 8));
  // Two equal 8-byte halves give the same ciphertext as no password at all, while one half alone
  // gives another. A change to FoldKey must keep both results.
  const ByteSet doubled = EncryptBytes(data, "k3y-8byTk3y-8byT");
  EXPECT_EQ(doubled, EncryptBytes(data, ""));
  EXPECT_FALSE(doubled == EncryptBytes(data, "k3y-8byT"));
}

TEST(CipherFrame, EveryAlgorithmValueButTwoSelectsDes) {
  // 50 bytes plus 4 is 54, which rounds up to 56. The RC4 form keeps the input's length of 50.
  const ByteSet data = Set(RandomBytes(50, 12));
  const ByteSet des = EncryptBytes(data, kPassword);
  EXPECT_EQ(des.size(), 56);
  for (int32_t algorithm : {1, 0, -1, 3, kInt32Max, kInt32Min}) {
    SCOPED_TRACE(algorithm);
    EXPECT_EQ(EncryptBytes(data, kPassword, algorithm), des);
    EXPECT_EQ(DecryptBytes(des, kPassword, algorithm), data);
  }
  EXPECT_EQ(EncryptBytes(data, kPassword, kCipherAlgorithmRc4).size(), 50);
}

TEST(Rc4Form, XorsThePasswordKeystreamWithoutAFrame) {
  const Bytes zeros(16, 0);
  // The expected keystream for the key bytes 1 to 5. Because the input is all zeros, the output is
  // the keystream itself.
  const Bytes rfc6229 = {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27,
                         0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18, 0xa8};
  const std::string key = "\x01\x02\x03\x04\x05";
  EXPECT_EQ(Vec(EncryptBytes(Set(zeros), key, kCipherAlgorithmRc4)), rfc6229);
  // Encrypting and decrypting do the same thing in the RC4 form: each XORs with the keystream.
  EXPECT_EQ(Vec(DecryptBytes(Set(zeros), key, kCipherAlgorithmRc4)), rfc6229);
  EXPECT_EQ(Vec(DecryptBytes(Set(rfc6229), key, kCipherAlgorithmRc4)), zeros);
  // The empty password skips the key scheduling.
  EXPECT_EQ(Vec(EncryptBytes(Set(Bytes(4, 0)), "", kCipherAlgorithmRc4)), (Bytes{2, 5, 7, 13}));
  // Another password yields other bytes of the same length.
  const ByteSet other = DecryptBytes(Set(rfc6229), "\x01\x02\x03\x04\x06", kCipherAlgorithmRc4);
  EXPECT_EQ(other.size(), 16);
  EXPECT_NE(Vec(other), zeros);
}

// ---------------------------------------------------------------------------
// The compressed frame

// A zlib stream made by zlib itself, independently of CompressBytes.
Bytes ZlibStream(const Bytes& input) {
  // compressBound gives room for the worst case; the vector is then cut down to the length
  // compress2 reports.
  uLongf length = compressBound(static_cast<uLong>(input.size()));
  Bytes out(length);
  EXPECT_EQ(compress2(out.data(), &length, input.data(), static_cast<uLong>(input.size()),
                      Z_DEFAULT_COMPRESSION),
            Z_OK);
  out.resize(length);
  return out;
}

// With an empty stream this gives only the 8-byte header, which the tests compare against the
// start of a frame.
Bytes Frame(const Bytes& tag, int32_t recorded_length, const Bytes& stream) {
  Bytes frame = tag;
  AppendLittleEndian32(frame, recorded_length);
  frame.insert(frame.end(), stream.begin(), stream.end());
  return frame;
}

// The four bytes that every compressed frame starts with, before its little-endian length field.
const Bytes kTag = {0x0D, 0x0F, 0x3E, 0x03};

TEST(CompressedFrame, EmptyInputIsJustTheHeaderAndComesBackEmpty) {
  const ByteSet frame = CompressBytes(ByteSet());
  // Empty input gives only the header, with length 0 and no zlib stream after it.
  EXPECT_EQ(Vec(frame), (Bytes{0x0D, 0x0F, 0x3E, 0x03, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(DecompressBytes(frame).empty());
}

TEST(CompressedFrame, HoldsTagLengthAndAZlibStreamWithAdler32Trailer) {
  const ByteSet image = RoundImage(1);
  const ByteSet encrypted = EncryptBytes(image, kPassword);
  // The encrypted image looks random and so grows slightly when compressed; this checks the size
  // bound in its worst case.
  const Bytes inputs[] = {RandomBytes(1, 1), Text(100), RandomBytes(65536, 2), Vec(encrypted)};
  for (const Bytes& input : inputs) {
    SCOPED_TRACE(testing::Message() << input.size() << " bytes");
    const Bytes frame = Vec(CompressBytes(Set(input)));
    const auto n = static_cast<int32_t>(input.size());
    ASSERT_GE(frame.size(), 8u + 6u);
    // The bound is 8 + n / 1000 + n + 1024. For n = 65,536 it is 8 + 65 + 65,536 + 1,024 = 66,633.
    EXPECT_LE(frame.size(), static_cast<size_t>(8 + n / 1000 + n + 1024));
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), Frame(kTag, n, {}));
    // 0x78 0x9C is the zlib header for the default compression level.
    EXPECT_EQ(frame[8], 0x78);
    EXPECT_EQ(frame[9], 0x9C);
    const uLong adler =
        adler32(adler32(0, nullptr, 0), input.data(), static_cast<uInt>(input.size()));
    // zlib stores its Adler-32 trailer highest byte first, the opposite order from the frame's
    // length field.
    EXPECT_EQ(Bytes(frame.end() - 4, frame.end()),
              (Bytes{static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                     static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)}));
    // Plain zlib reads the stream back.
    Bytes inflated(input.size());
    uLongf inflated_length = inflated.size();
    // Plain uncompress, starting right after the 8-byte header, shows that the rest is an ordinary
    // zlib stream.
    ASSERT_EQ(uncompress(inflated.data(), &inflated_length, frame.data() + 8, frame.size() - 8),
              Z_OK);
    EXPECT_EQ(inflated, input);
  }
  // The round's stage sizes.
  EXPECT_LE(CompressBytes(encrypted).size(), 1666704);
}

// A stream that needs a preset dictionary.
Bytes StreamWithDictionary(const Bytes& input) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  const Bytes dictionary = Text(64);
  // Setting a dictionary marks the stream as needing that dictionary; DecompressBytes has none and
  // must give up.
  EXPECT_EQ(deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())),
            Z_OK);
  Bytes out(compressBound(static_cast<uLong>(input.size())) + 16);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(CompressedFrame, DecompressHandlesCraftedFrames) {
  const Bytes input = Text(300);
  const Bytes stream = ZlibStream(input);
  const Bytes good = Frame(kTag, 300, stream);

  // A copy of the good frame with one byte replaced.
  auto with = [&](size_t at, uint8_t value) {
    Bytes frame = good;
    frame[at] = value;
    return frame;
  };
  // The first `length` bytes of the good frame.
  auto cut = [&](size_t length) {
    return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
  };
  Bytes trailing = good;
  trailing.insert(trailing.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x00});
  Bytes wrong_adler = good;
  wrong_adler.back() ^= 0x01;
  Bytes corrupt_data = good;
  // One flipped byte in the middle of the stream; either inflation or the Adler-32 check must
  // catch it.
  corrupt_data[8 + stream.size() / 2] ^= 0x55;

  struct Case {
    const char* what;
    Bytes frame;
    Bytes expected;  // empty: the empty ByteSet
  };
  // The recorded length N only caps the output at 2 * N and need not match it. The 300-byte text
  // passes with N = 150 (cap 300) and with N = 1,000,000, but not with N = 149 (cap 298). N =
  // 0x40000000 is refused because 2 * N does not fit in int32.
  const Case cases[] = {
      {"no bytes", {}, {}},
      {"seven bytes", cut(7), {}},
      {"header only, no stream", cut(8), {}},
      {"tag byte 0 differs", with(0, 0x0C), {}},
      {"tag byte 1 differs", with(1, 0x0E), {}},
      {"tag byte 2 differs", with(2, 0x3F), {}},
      {"tag byte 3 differs", with(3, 0x04), {}},
      {"recorded length 0", Frame(kTag, 0, stream), {}},
      {"recorded length -1", Frame(kTag, -1, stream), {}},
      {"recorded length INT32_MIN", Frame(kTag, kInt32Min, stream), {}},
      {"2 * N overflows", Frame(kTag, 0x40000000, stream), {}},
      {"N = INT32_MAX", Frame(kTag, kInt32Max, stream), {}},
      {"bad zlib header", with(8, 0x79), {}},
      {"stream asks for a preset dictionary", Frame(kTag, 300, StreamWithDictionary(input)), {}},
      {"corrupt data", corrupt_data, {}},
      {"wrong Adler-32", wrong_adler, {}},
      {"stream without its last byte", cut(good.size() - 1), {}},
      {"stream without its trailer", cut(good.size() - 4), {}},
      {"stream cut after its header", cut(10), {}},
      {"bytes after the stream are ignored", trailing, input},
      {"output of exactly 2 * N", Frame(kTag, 150, stream), input},
      {"output of more than 2 * N", Frame(kTag, 149, stream), {}},
      {"fewer bytes than recorded", Frame(kTag, 1000000, stream), input},
      {"stream of nothing", Frame(kTag, 5, ZlibStream({})), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Vec(DecompressBytes(Set(c.frame))), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Round trips; no transform changes its input

// Runs one transform on a copy-checked input: the input must be unchanged.
template <typename Transform>
ByteSet Checked(const ByteSet& input, Transform&& transform) {
  // The input is compared after the call, so a transform that writes into its input fails here.
  const ByteSet before = input;
  ByteSet result = transform(input);
  EXPECT_EQ(input, before) << "the transform changed its input";
  return result;
}

// Goes through the stages in the round's order: encrypt, compress, decompress, decrypt. The middle
// check shows that decompression gives back exactly the encrypted bytes.
ByteSet RoundTrip(const ByteSet& data, std::string_view password, int32_t algorithm) {
  const ByteSet encrypted =
      Checked(data, [&](const ByteSet& in) { return EncryptBytes(in, password, algorithm); });
  const ByteSet compressed =
      Checked(encrypted, [](const ByteSet& in) { return CompressBytes(in); });
  const ByteSet decompressed =
      Checked(compressed, [](const ByteSet& in) { return DecompressBytes(in); });
  EXPECT_EQ(decompressed, encrypted);
  return Checked(decompressed,
                 [&](const ByteSet& in) { return DecryptBytes(in, password, algorithm); });
}

TEST(RoundTrip, RoundOrderGivesBackTheImageWithTheRoundSizes) {
  const ByteSet image = RoundImage(1);
  // 1,664,000 bytes, 1,664,008 once encrypted, and at most 1,666,704 once compressed.
  ASSERT_EQ(image.size(), 1664000);
  const ByteSet encrypted = EncryptBytes(image, kPassword, kCipherAlgorithmDes);
  EXPECT_EQ(encrypted.size(), 1664008);
  const ByteSet compressed = CompressBytes(encrypted);
  EXPECT_LE(compressed.size(), 1666704);
  const ByteSet decompressed = DecompressBytes(compressed);
  EXPECT_EQ(decompressed, encrypted);
  const ByteSet decrypted = DecryptBytes(decompressed, kPassword, kCipherAlgorithmDes);
  EXPECT_EQ(decrypted, image);
  EXPECT_EQ(RoundTrip(RoundImage(2), kPassword, kCipherAlgorithmDes), RoundImage(2));
}

TEST(RoundTrip, EdgeLengthsPasswordsAndBothCiphers) {
  // The passwords are empty, one character, and 50 characters, the last longer than several 8-byte
  // groups.
  const std::string passwords[] = {std::string(kPassword), "", "x", std::string(50, 'p')};
  std::vector<size_t> lengths;
  // Lengths 0 to 40 cover every remainder modulo 8, both with and without a padding block. With 46
  // lengths, 4 passwords and 2 ciphers this makes 368 round trips.
  for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (size_t n : {255, 256, 257, 4093, 65541}) lengths.push_back(n);
  for (size_t n : lengths) {
    for (const std::string& password : passwords) {
      for (int32_t algorithm : {kCipherAlgorithmDes, kCipherAlgorithmRc4}) {
        SCOPED_TRACE(testing::Message()
                     << n << " bytes, password '" << password << "', algorithm " << algorithm);
        // Seeding with the length gives each length its own data.
        const ByteSet data = Set(RandomBytes(n, static_cast<uint32_t>(n)));
        ASSERT_EQ(RoundTrip(data, password, algorithm), data);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Running out of memory: working memory fails softly, the result is fatal.

class TransformMemoryDeathTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!kAddressSpaceCapsWork) GTEST_SKIP() << "address-space caps do not work under ASan";
    if (kUnderEmulator) GTEST_SKIP() << kNoDeathTestsUnderEmulator;
    // The threadsafe style runs the test binary again in the child, so the address-space cap
    // applies only to that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(TransformMemoryDeathTest, WorkingMemoryThatCannotBeObtainedGivesEmptyResults) {
  // The inputs are made before the 512 KiB cap, so only the transforms' own working memory is
  // denied. Exit code 3 tells a failed cap apart from a non-empty result, which exits with 1.
  EXPECT_EXIT(
      {
        KeepLargeBlocksOutOfTheHeap();
        const ByteSet image = RoundImage(1);
        const ByteSet encrypted = EncryptBytes(image, kPassword);
        const ByteSet compressed = CompressBytes(encrypted);
        if (!CapAddressSpace(512 * 1024)) std::_Exit(3);
        const bool all_empty =
            EncryptBytes(image, kPassword).empty() && DecryptBytes(encrypted, kPassword).empty() &&
            EncryptBytes(image, kPassword, kCipherAlgorithmRc4).empty() &&
            CompressBytes(encrypted).empty() && DecompressBytes(compressed).empty();
        std::_Exit(all_empty ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(TransformMemoryDeathTest, ResultThatCannotBeObtainedIsFatal) {
  // The expected outcome is exit code 255 with that message on standard error, rather than an
  // empty result.
  EXPECT_EXIT(
      {
        KeepLargeBlocksOutOfTheHeap();
        const ByteSet image = RoundImage(1);
        // Room for the working buffer of 1,664,008 bytes, not for the result too.
        if (!CapAddressSpace(1664008 + 800 * 1024)) std::_Exit(3);
        const ByteSet encrypted = EncryptBytes(image, kPassword);
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "分配 1664008 字节内存失败!");
}

}  // namespace
