#include "bench/text.h"

#include <charconv>

Text NumberToText(double value) {
  // std::to_chars writes as printf does in the C locale, whatever the
  // process's locale is.
  char digits[64];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 13);
  return Text(digits, result.ptr);
}

Text ConcatTexts(std::initializer_list<std::string_view> texts) {
  std::size_t total = 0;
  for (const std::string_view text : texts) total += text.size();
  Text joined;
  joined.reserve(total);
  for (const std::string_view text : texts) {
    if (!text.empty()) joined.append(text.data(), text.size());
  }
  return joined;
}
