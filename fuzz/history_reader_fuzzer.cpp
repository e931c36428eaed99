// The reader of the history on any bytes, as a whole file and as a single
// line: no crash, no undefined behaviour, every line either a saved run
// (numbered 1, 2, ... in order) or a damaged line with a one-line reason,
// and every reference picks a run or says why not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_file.h"
#include "fuzz/fuzz_input.h"
#include "results/history.h"
#include "results/comparison_reader.h"
#include "results/history_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const HistoryLineRead line = ReadHistoryEntry(text);
  FUZZ_CHECK(line.entry.has_value() == line.damage.empty());
  FUZZ_CHECK(line.damage.find('\n') == std::string::npos);

  const History history = ReadHistory(AsFile(bytes, size));
  FUZZ_CHECK(history.error.empty());
  FUZZ_CHECK(history.warnings.size() == history.damaged.size());
  for (std::size_t index = 0; index < history.entries.size(); ++index) {
    FUZZ_CHECK(history.entries[index].number == static_cast<int32_t>(index) + 1);
    ParseResult(history.entries[index].line, "@");
  }
  std::size_t after = 0;
  for (const DamagedLine& damaged : history.damaged) {
    FUZZ_CHECK(damaged.after >= after && damaged.after <= history.entries.size());
    FUZZ_CHECK(!damaged.reason.empty() && damaged.reason.find('\n') == std::string::npos);
    after = damaged.after;
  }
  for (const char* reference : {"@last", "@best", "@1", "@2", "@x"}) {
    const HistoryPick pick = PickFromHistory(history, reference);
    FUZZ_CHECK((pick.entry != nullptr) == pick.error.empty());
  }
  return 0;
}
