// Writes a small seed corpus for each fuzzer: well-formed inputs from which
// the fuzzers mutate their way into the checks of the frames.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/transforms.h"
#include "fuzz/fuzz_input.h"

namespace {

// True only when the file opened, every byte was written and the close succeeded; the close runs
// even after a short write, so the handle is released either way.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Copies a ByteSet's bytes into a string, so binary output can be joined to a text header and
// written out.
std::string Str(const ByteSet& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<size_t>(bytes.size()));
}

ByteSet Set(const std::string& text) {
  return ByteSet(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<std::string> passwords = {"wolmuth305172846kqz", "", "k"};
  const std::vector<std::string> payloads = {
      "abc", "", "twelve bytes", std::string(40, 'x'),
      "the quick brown fox jumps over the lazy dog, the quick brown fox"};
  bool ok = true;
  int count = 0;
  // 3 passwords × 5 payloads × 2 ciphers make 30 seeds, named seed_0 to seed_29; the same name is
  // used in all three corpus directories.
  for (const std::string& password : passwords) {
    for (const std::string& payload : payloads) {
      for (bool rc4 : {false, true}) {
        const std::string header = CipherFuzzHeader(rc4, password);
        const int32_t algorithm = rc4 ? kCipherAlgorithmRc4 : kCipherAlgorithmDes;
        const std::string name = "/seed_" + std::to_string(count++);
        const ByteSet encrypted = EncryptBytes(Set(payload), password, algorithm);
        // Once `ok` is false, the `&&` skips every later write, and main returns 1.
        ok = ok && WriteFile(dir + "/decrypt" + name, header + Str(encrypted));
        ok = ok && WriteFile(dir + "/round_trip" + name, header + payload);
        // The decompress seed is the compressed payload followed by the password, which gives that
        // fuzzer inputs of varied lengths and contents.
        ok = ok &&
             WriteFile(dir + "/decompress" + name, Str(CompressBytes(Set(payload + password))));
      }
    }
  }
  return ok ? 0 : 1;
}
