/*
 * Lays out terminal text by display columns rather than bytes. DisplayWidth decodes UTF-8 lead
 * bytes to find wide characters, and the padding helpers and TextTable build on that width.
 * HorizontalBar draws in eighths of a column from a table of block characters.
 */
#include "cli/text_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Entry k draws k + 1 eighths of a column; entry 7 is a full block.
constexpr std::array<std::string_view, 8> kEighths = {"▏", "▎", "▍", "▌", "▋", "▊", "▉", "█"};
// Code points in these ranges take two columns; any other code point, emoji above 0x1FFFF
// included, counts as one.
bool IsWide(uint32_t code_point) {
  return (code_point >= 0x1100 && code_point <= 0x115F) ||
         (code_point >= 0x2E80 && code_point <= 0xA4CF) ||
         (code_point >= 0xAC00 && code_point <= 0xD7A3) ||
         (code_point >= 0xF900 && code_point <= 0xFAFF) ||
         (code_point >= 0xFE30 && code_point <= 0xFE4F) ||
         (code_point >= 0xFF00 && code_point <= 0xFF60) ||
         (code_point >= 0xFFE0 && code_point <= 0xFFE6) ||
         (code_point >= 0x20000 && code_point <= 0x3FFFD);
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    uint32_t code_point = lead;
    // Only the lead byte picks the length; continuation bytes are not checked. A stray
    // continuation byte (0x80 to 0xBF) counts as a one-byte character. "名" (E5 90 8D) decodes to
    // 0x540D, which is wide, so it takes 2 columns.
    if (lead >= 0xF0) {
      length = 4;
      code_point = lead & 0x07u;
    } else if (lead >= 0xE0) {
      length = 3;
      code_point = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
      length = 2;
      code_point = lead & 0x1Fu;
    }
    // A sequence cut short by the end of the text counts as one column.
    if (i + length > text.size()) length = 1;
    for (std::size_t k = 1; k < length; ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    // Single bytes, ASCII included, always count as one column.
    width += length > 1 && IsWide(code_point) ? 2 : 1;
    i += length;
  }
  return width;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  const std::size_t used = DisplayWidth(text);
  if (used < width) padded.append(width - used, ' ');
  return padded;
}

std::string PadLeft(std::string_view text, std::size_t width) {
  const std::size_t used = DisplayWidth(text);
  std::string padded(used < width ? width - used : 0, ' ');
  padded += text;
  return padded;
}

std::string TextTable(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<bool>& right) {
  std::vector<std::size_t> widths(right.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      line += right[c] ? PadLeft(row[c], widths[c]) : PadRight(row[c], widths[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string HorizontalBar(double fraction, std::size_t width) {
  if (!(fraction > 0.0)) fraction = 0.0;  // also NaN
  fraction = std::min(fraction, 1.0);
  // Example: fraction 0.33 and width 10 give lround(26.4) = 26 eighths, which is 3 full blocks
  // plus entry 1, so 4 columns followed by 6 spaces.
  auto eighths = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(width) * 8));
  // A tiny positive fraction such as 0.001 with width 10 rounds to 0 eighths and is raised to one,
  // so it stays visible.
  if (fraction > 0.0 && eighths == 0) eighths = 1;
  std::string bar;
  for (std::size_t full = 0; full < eighths / 8; ++full) bar += kEighths[7];
  std::size_t columns = eighths / 8;
  if (eighths % 8 != 0) {
    bar += kEighths[eighths % 8 - 1];
    ++columns;
  }
  if (columns < width) bar.append(width - columns, ' ');
  return bar;
}
