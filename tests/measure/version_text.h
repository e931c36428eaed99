// Checks a version number of the form 1.2.3 without std::regex.
#pragma once

#include <string_view>

// Reads digit runs from the front one at a time, each followed by a dot, and is true only for
// exactly three non-empty runs: "1.2.3" passes, while "1.2", "1..2" and "" fail.
inline bool IsDottedVersion(std::string_view text) {
  int groups = 0;
  while (true) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return false;
    ++groups;
    text.remove_prefix(digits);
    if (text.empty()) return groups == 3;
    if (text.front() != '.' || groups == 3) return false;
    text.remove_prefix(1);
  }
}

// "zorvandi-bench 1.2.3\n", as --version prints it.
inline bool IsVersionLine(std::string_view text) {
  constexpr std::string_view kName = "zorvandi-bench ";
  if (text.substr(0, kName.size()) != kName || text.empty() || text.back() != '\n') return false;
  text.remove_prefix(kName.size());
  text.remove_suffix(1);
  return IsDottedVersion(text);
}
