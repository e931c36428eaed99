// How the cipher fuzzers read their input: byte 0 picks the cipher algorithm,
// byte 1 the password length, then come the password and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/byte_set.h"
#include "bench/transforms.h"

struct CipherFuzzInput {
  int32_t algorithm = kCipherAlgorithmDes;
  std::string password;
  ByteSet data;
};

// Half of the inputs select RC4; the other half pass values from -32 to 95,
// all of which but 2 select DES.
inline CipherFuzzInput ReadCipherFuzzInput(const uint8_t* bytes, size_t size) {
  CipherFuzzInput input;
  if (size < 2) return input;
  input.algorithm = (bytes[0] & 0x80) != 0 ? kCipherAlgorithmRc4 : int32_t{bytes[0]} - 32;
  size_t password_length = bytes[1] % 33;
  bytes += 2;
  size -= 2;
  if (password_length > size) password_length = size;
  // A password text holds no NUL bytes.
  for (size_t i = 0; i < password_length; ++i) {
    input.password.push_back(static_cast<char>(bytes[i] == 0 ? 1 : bytes[i]));
  }
  input.data = ByteSet(bytes + password_length, static_cast<int32_t>(size - password_length));
  return input;
}

// The header of an input that ReadCipherFuzzInput reads back as `algorithm`
// (DES for anything but RC4) and `password`.
inline std::string CipherFuzzHeader(bool rc4, const std::string& password) {
  std::string header;
  header.push_back(static_cast<char>(rc4 ? 0x80 : 33));  // 33 - 32 = algorithm 1
  header.push_back(static_cast<char>(password.size()));
  return header + password;
}

// Ends the run as a finding when a property does not hold.
#define FUZZ_CHECK(condition)           \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (false)
