// Delete tokens and hashes: a token is 32 random bytes from the kernel, in
// hex; only its SHA-256 is stored.
#pragma once

#include <string>
#include <string_view>

// Empty when the kernel gives no random bytes.
std::string NewToken();

std::string Sha256Hex(std::string_view text);

// Compares in a time that does not depend on where the texts differ.
bool SameSecret(std::string_view a, std::string_view b);
