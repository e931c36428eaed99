// The reader of result files on any bytes, as text and as a whole file: no
// crash, no undefined behaviour, the two readers agree, an error is one
// line, and a result it accepts is within the schema's ranges and is
// accepted again as a line of the history.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_input.h"
#include "results/result_file.h"
#include "results/comparison_reader.h"
#include "results/history_reader.h"
#include "results/result_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const LoadedResult loaded = ParseResult(text, "fuzz");
  const LoadedResult from_file = ReadResultFile(AsFile(bytes, size));
  FUZZ_CHECK(loaded.error == from_file.error);
  FUZZ_CHECK(loaded.error.find('\n') == std::string::npos);
  if (!loaded.error.empty()) return 0;
  const ComparedResult& result = loaded.result;
  FUZZ_CHECK(result.threads >= 1);
  FUZZ_CHECK(std::isfinite(result.score) && result.score >= 0.0);
  for (const double score : result.run_scores) FUZZ_CHECK(std::isfinite(score) && score >= 0.0);
  for (const double ms : result.stage_ms) FUZZ_CHECK(std::isfinite(ms) && ms >= 0.0);
  FUZZ_CHECK(from_file.result.score == result.score);
  std::string line = HistoryLine(text, 0);
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  line.pop_back();
  FUZZ_CHECK(ReadHistoryEntry(line).entry.has_value());
  return 0;
}
