// The DES variant: published known answers run through the key-byte bit
// reversal, the key folding, and a differential test against OpenSSL's DES.
#include "bench/des.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level DES interface, as a reference only
#include <openssl/des.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Block = std::array<uint8_t, 8>;

// Reads 16 hex digits as eight bytes, two digits per byte: "0123456789ABCDEF" gives 0x01, 0x23,
// ... 0xEF.
Block Hex8(const char* hex) {
  Block out{};
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  return out;
}

// Moves bit i to bit 7 - i: 0x01 becomes 0x80, and 0x13 (00010011) becomes 0xC8 (11001000).
uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// The key that makes this variant compute standard DES with `standard_key`.
DesKey ReversedKeyBytes(const Block& standard_key) {
  DesKey key{};
  for (int i = 0; i < 8; ++i) key[i] = ReverseBits(standard_key[i]);
  return key;
}

// Takes the block by value, builds a schedule for one direction and runs it on a single block, so
// the caller's block stays unchanged.
Block Crypt(const DesKey& key, DesDirection direction, Block block) {
  DesEcbInPlace(MakeDesKeySchedule(key, direction), block.data(), 1);
  return block;
}

// One published vector: hex key, plaintext and ciphertext, plus a label shown in the failure
// trace.
struct KnownAnswer {
  const char* key;
  const char* plaintext;
  const char* ciphertext;
  const char* source;
};

// Standard DES (FIPS 46-3) known answers, keys as published.
constexpr KnownAnswer kKnownAnswers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405", "Grabbe, DES illustrated"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815", "FIPS 81, 'Now is t'"},
    {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000", "SP 800-17, IP and E test"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D", "SP 800-17, variable key"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4", "SP 800-17, permutation"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B", "SP 800-17, S-box test"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271", "SP 800-17, S-box test"},
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7", "libdes test set"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58", "libdes test set"},
    {"3000000000000000", "1000000000000001", "958E6E627A05557B", "libdes test set"},
    {"0123456789ABCDEF", "1111111111111111", "17668DFC7292532D", "libdes test set"},
    {"1111111111111111", "0123456789ABCDEF", "8A5AE1F81AB8F2DD", "libdes test set"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000", "classic example"},
    {"0123456789ABCDEF", "0123456789ABCDE7", "C95744256A5ED31D", "Applied Cryptography"},
};

TEST(Des, PublishedKnownAnswersHoldOnceEveryKeyByteIsBitReversed) {
  // Each vector is checked both ways under the same reversed key: encrypting the plaintext and
  // decrypting the ciphertext.
  for (const KnownAnswer& v : kKnownAnswers) {
    SCOPED_TRACE(testing::Message() << v.source << ": key " << v.key);
    const DesKey key = ReversedKeyBytes(Hex8(v.key));
    EXPECT_EQ(Crypt(key, DesDirection::kEncrypt, Hex8(v.plaintext)), Hex8(v.ciphertext));
    EXPECT_EQ(Crypt(key, DesDirection::kDecrypt, Hex8(v.ciphertext)), Hex8(v.plaintext));
  }
}

TEST(Des, AllZeroKeyIsStandardDesWithoutAnyReversal) {
  EXPECT_EQ(FoldKey(""), DesKey{});
  EXPECT_EQ(Crypt(FoldKey(""), DesDirection::kEncrypt, Block{}), Hex8("8CA64DE9C1B123A7"));
}

TEST(Des, FoldKeyXorsEachPasswordByteIntoPositionIModEight) {
  struct Case {
    std::string password;
    DesKey key;
  };
  // Each byte at index i is XORed into key[i % 8]: with nine bytes, 0x01 and 0x09 both land in
  // key[0], and 0x01 ^ 0x09 = 0x08. In the last case key[0] = 'w' ^ '0' ^ 'k' = 0x77 ^ 0x30 ^ 0x6B
  // = 0x2C, and key[7] = '3' ^ '6' = 0x05, since position 7 receives only two bytes.
  const Case cases[] = {
      {"", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"abc", {0x61, 0x62, 0x63, 0, 0, 0, 0, 0}},
      {"ABCDEFGHABCDEFGH", {0, 0, 0, 0, 0, 0, 0, 0}},  // the same eight bytes twice
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09", {0x08, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
      // Bytes 0-7, 8-15 and 16-18 of the round's password, folded by hand.
      {"wolmuth305172846kqz", {0x2C, 0x2B, 0x27, 0x5A, 0x47, 0x4C, 0x5C, 0x05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(FoldKey(c.password), c.key);
  }
}

// Standard DES ignores the lowest bit of each key byte; with the bytes bit-reversed, that becomes
// the highest bit here.
TEST(Des, MostSignificantBitOfEachKeyByteHasNoEffect) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 50; ++trial) {
    DesKey key{};
    for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    DesKey other = key;
    for (uint8_t& b : other) {
      // Flips bit 7 in a random subset of the key bytes.
      if (random() & 1) b ^= 0x80;
    }
    // Nine blocks of random data, run through both schedules.
    std::vector<uint8_t> data(8 * 9);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> a = data;
    std::vector<uint8_t> b = data;
    DesEcbInPlace(MakeDesKeySchedule(key, DesDirection::kEncrypt), a.data(), 9);
    DesEcbInPlace(MakeDesKeySchedule(other, DesDirection::kEncrypt), b.data(), 9);
    ASSERT_EQ(a, b);
    // Any other bit does change the cipher.
    DesKey changed = key;
    // trial % 7 picks bits 0 to 6, never the ignored bit 7, in byte trial % 8; trial 10, for
    // instance, flips bit 3 of byte 2.
    changed[trial % 8] ^= static_cast<uint8_t>(1u << (trial % 7));
    std::vector<uint8_t> c = data;
    DesEcbInPlace(MakeDesKeySchedule(changed, DesDirection::kEncrypt), c.data(), 9);
    ASSERT_NE(a, c);
  }
}

// OpenSSL's DES with every key byte bit-reversed, one call per block.
std::vector<uint8_t> OpenSslEcb(const DesKey& key, std::vector<uint8_t> data, int direction) {
  DES_cblock standard_key;
  for (int i = 0; i < 8; ++i) standard_key[i] = ReverseBits(key[i]);
  DES_key_schedule schedule;
  // The unchecked setter takes any key, whatever its parity bits, so random and folded keys need
  // no adjusting.
  DES_set_key_unchecked(&standard_key, &schedule);
  // Whole 8-byte blocks only; any trailing bytes would stay as given.
  for (size_t i = 0; i + 8 <= data.size(); i += 8) {
    DES_cblock block;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(i),
              data.begin() + static_cast<std::ptrdiff_t>(i + 8), block);
    DES_ecb_encrypt(&block, &block, &schedule, direction);
    std::copy(block, block + 8, data.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return data;
}

TEST(Des, MatchesOpenSslOnRandomPasswordsKeysAndLengths) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 400; ++trial) {
    DesKey key{};
    // Even trials draw eight random key bytes; odd trials fold a password of 0 to 39 bytes, each
    // from 1 to 255, so none is zero.
    if (trial % 2 == 0) {
      for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    } else {
      std::string password(random() % 40, ' ');
      for (char& c : password) c = static_cast<char>(1 + random() % 255);
      key = FoldKey(password);
    }
    // Every remainder of the blocks processed side by side, and a long run.
    const size_t blocks = trial == 0 ? 4099 : random() % 38;
    std::vector<uint8_t> plain(8 * blocks);
    for (uint8_t& b : plain) b = static_cast<uint8_t>(random());

    std::vector<uint8_t> ours = plain;
    DesEcbInPlace(MakeDesKeySchedule(key, DesDirection::kEncrypt), ours.data(), blocks);
    const std::vector<uint8_t> reference = OpenSslEcb(key, plain, DES_ENCRYPT);
    ASSERT_EQ(ours, reference) << "trial " << trial << ", " << blocks << " blocks";

    // Decrypting in place must restore the plaintext, and OpenSSL decrypting its own ciphertext
    // must do the same.
    DesEcbInPlace(MakeDesKeySchedule(key, DesDirection::kDecrypt), ours.data(), blocks);
    ASSERT_EQ(ours, plain);
    ASSERT_EQ(OpenSslEcb(key, reference, DES_DECRYPT), plain);
  }
}

TEST(Des, NoBlocksLeavesTheDataAlone) {
  uint8_t canary[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A count of zero must touch no bytes; the first and last canaries show it.
  DesEcbInPlace(MakeDesKeySchedule(DesKey{}, DesDirection::kEncrypt), canary, 0);
  EXPECT_EQ(canary[0], 1);
  EXPECT_EQ(canary[7], 8);
}

}  // namespace
