/*
 * Hex-encodes bytes for delete tokens drawn from getrandom and for SHA-256 digests from OpenSSL's
 * EVP_Digest, and compares equal-length secrets by reading every byte.
 */
#include "server/secrets.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cstdint>

namespace {

std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // High nibble first, so the byte 0xa5 becomes "a5".
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

}  // namespace

std::string NewToken() {
  std::array<unsigned char, 32> bytes{};
  // A short read and a -1 are treated alike and yield the empty token.
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
  return Hex(bytes.data(), bytes.size());
}

std::string Sha256Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  // EVP_Digest sets length to 32 for SHA-256, so the hex is 64 characters.
  return Hex(digest.data(), length);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // Only equal lengths reach the loop; differing lengths return at once.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Differences are ORed together with no early exit, so the loop always runs the full length.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}
