// What the results server parses itself, on any bytes: a request's path
// and query, an id, a score, and an upload. No crash, no undefined
// behaviour; what is accepted keeps its promises (segments that are never
// empty, "." or "..", ids from 1, finite scores from 0, an upload whose group
// key a path can carry), and what is refused says why in one line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "server/upload.h"
#include "server/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (const auto segments = PathSegments(text)) {
    for (const std::string& segment : *segments) {
      FUZZ_CHECK(!segment.empty() && segment != "." && segment != "..");
      FUZZ_CHECK(segment.find('\0') == std::string::npos);
    }
  }
  if (const auto query = ParseQuery(text)) {
    for (const auto& [name, value] : *query) {
      FUZZ_CHECK(name.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
    }
  }
  if (const auto id = ParseId(text)) FUZZ_CHECK(*id >= 1);
  if (const auto score = ParseScore(text)) FUZZ_CHECK(std::isfinite(*score) && *score >= 0.0);
  const ReadUpload upload = ReadUploadedResult(text);
  if (upload.problem != UploadProblem::kNone) {
    FUZZ_CHECK(!upload.error.empty() && upload.error.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(upload.error.empty());
  FUZZ_CHECK(upload.result.group_key.find_first_of("/?#% \n") == std::string::npos);
  FUZZ_CHECK(std::isfinite(upload.result.score) && upload.result.score >= 0.0);
  FUZZ_CHECK(upload.content_hash.size() == 64);
  return 0;
}
