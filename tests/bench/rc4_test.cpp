// RC4: the keystream of RFC 6229 and the classic key/plaintext vectors.
#include "bench/rc4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Reads two hex digits at a time; an odd final digit is dropped, because the loop only takes whole
// pairs.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Carries raw key bytes into the string that the cipher takes as its key, one char per byte.
std::string KeyOf(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// XORing zeros with the keystream leaves the keystream itself, so this returns the first length
// bytes for the key.
std::vector<uint8_t> Keystream(const std::string& key, size_t length) {
  std::vector<uint8_t> data(length, 0);
  Rc4XorInPlace(key, data.data(), data.size());
  return data;
}

TEST(Rc4, KeystreamMatchesRfc6229) {
  struct Case {
    const char* key;
    size_t offset;
    const char* keystream;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 496, "42b7d0cdd918a8a33dd51781c81f4041"},
      {"0102030405", 512, "6459844432a7da923cfb3eb4980661f6"},
      {"0102030405", 752, "ec10327bde2beefd18f9277680457e22"},
      {"0102030405", 768, "eb62638d4f0ba1fe9fca20e05bf8ff2b"},
      {"0102030405", 1008, "45129048e6a0ed0b56b490338f078da5"},
      {"0102030405", 1024, "30abbcc7c20b01609f23ee2d5f6bb7df"},
      {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
      {"0102030405060708", 16, "8263efdb45c4a18684ef87e6b19e5b09"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", offset " << c.offset);
    // The keystream only runs forward from its start, so the test produces offset + 16 bytes and
    // compares the last 16; offset 1024 produces 1040 bytes.
    const std::vector<uint8_t> stream = Keystream(KeyOf(FromHex(c.key)), c.offset + 16);
    EXPECT_EQ(
        std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(c.offset), stream.end()),
        FromHex(c.keystream));
  }
}

TEST(Rc4, ClassicKeyPlaintextVectors) {
  struct Case {
    std::string key;
    std::vector<uint8_t> plaintext;
    const char* ciphertext;
  };
  const Case cases[] = {
      // The vectors that confirmed the published RC4 source.
      {KeyOf(FromHex("0123456789abcdef")), FromHex("0123456789abcdef"), "75b7878099e0c596"},
      {KeyOf(FromHex("0123456789abcdef")), std::vector<uint8_t>(21, 0x01),
       "7595c3e6114a09780c4ad452338e1ffd9a1be9498f"},
      {KeyOf(FromHex("ef012345")), std::vector<uint8_t>(10, 0x00), "d6a141a7ec3c38dfbd61"},
      // Text keys, as a password is used.
      {"Key", {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'}, "bbf316e8d940af0ad3"},
      {"Wiki", {'p', 'e', 'd', 'i', 'a'}, "1021bf0420"},
      {"Secret",
       {'A', 't', 't', 'a', 'c', 'k', ' ', 'a', 't', ' ', 'd', 'a', 'w', 'n'},
       "45a01f645fc35b383552544b9bf5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ciphertext);
    std::vector<uint8_t> data = c.plaintext;
    // Each call starts the keystream afresh from the key, so a second call with the same key must
    // restore the plaintext.
    Rc4XorInPlace(c.key, data.data(), data.size());
    EXPECT_EQ(data, FromHex(c.ciphertext));
    Rc4XorInPlace(c.key, data.data(), data.size());
    EXPECT_EQ(data, c.plaintext);
  }
}

TEST(Rc4, EmptyKeyStartsOutputFromTheIdentityPermutation) {
  // Worked by hand from the output generation on S = 0, 1, ..., 255:
  // i=1: j=1, out S[2] = 2; i=2: j=3, swap S2 S3, out S[3+2] = 5;
  // i=3: j=5, swap S3 S5, out S[5+2] = 7; i=4: j=9, swap S4 S9, out S[9+4] = 13.
  EXPECT_EQ(Keystream("", 4), (std::vector<uint8_t>{2, 5, 7, 13}));
}

}  // namespace
