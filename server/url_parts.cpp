/*
 * Splits a request address's path and query into percent-decoded pieces and checks the two number
 * forms the server reads from them. ParseQuery and PathSegments both split first and then pass
 * each piece through PercentDecoded, with '+' as space only in the query, and either fails as a
 * whole when any one piece fails.
 */
#include "server/url_parts.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecoded(std::string_view text, bool plus_is_space) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Needs two characters after the '%'. A trailing "%4" fails here, since i + 2 = 2 is not
      // below a size of 2.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // An escaped "%2B" stays '+', because the plus check sits in the other branch.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plus_is_space) {
      c = ' ';
    }
    // Rejects a NUL whether it came escaped as "%00" or literally.
    if (c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view query) {
  std::map<std::string, std::string> pairs;
  while (!query.empty()) {
    // The npos from find becomes the size, so the last pair runs to the end of the query.
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    query.remove_prefix(std::min(end + 1, query.size()));
    if (pair.empty()) continue;
    const std::size_t equals = std::min(pair.find('='), pair.size());
    auto name = PercentDecoded(pair.substr(0, equals), true);
    // A pair without '=' gives its whole text as the name and an empty value.
    auto value = PercentDecoded(pair.substr(std::min(equals + 1, pair.size())), true);
    if (!name || !value) return std::nullopt;
    pairs.emplace(std::move(*name), std::move(*value));
  }
  return pairs;
}

std::optional<std::vector<std::string>> PathSegments(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  std::vector<std::string> segments;
  while (true) {
    const std::size_t end = std::min(path.find('/'), path.size());
    auto segment = PercentDecoded(path.substr(0, end), false);
    // Dot segments are judged after decoding, so "%2E%2E" fails too. A lone "/" or a trailing "/"
    // leaves an empty segment and fails.
    if (!segment || segment->empty() || *segment == "." || *segment == "..") return std::nullopt;
    segments.push_back(std::move(*segment));
    if (end == path.size()) break;
    path.remove_prefix(end + 1);
  }
  return segments;
}

std::optional<int64_t> ParseId(std::string_view text) {
  // At most eighteen digits stay below 10^18, inside int64. The leading-'0' test also rules out
  // "0" itself, and a leading '-' parses but then fails id < 1.
  if (text.empty() || text.size() > 18 || text[0] == '0') return std::nullopt;
  int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
  return id;
}

std::optional<double> ParseScore(std::string_view text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  double score = 0;
  // from_chars reads "inf" and "nan", which the isfinite check below turns away.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(score) ||
      score < 0) {
    return std::nullopt;
  }
  return score;
}
