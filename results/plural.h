// A count with its noun, as the reports and the history write it.
#pragma once

#include <cstdint>
#include <string>

// "1 run", "3 runs": `word` with an "s" for any count but one.
inline std::string Plural(int64_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}
