/*
 * Formats and parses UTC timestamps in one fixed ISO 8601 form.
 */
#include "results/utc_time.h"

std::string UtcText(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return date;
}

std::optional<std::time_t> UtcTime(const std::string& text) {
  std::tm utc{};
  const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  // Any text left after the timestamp rejects it.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&utc);
}
