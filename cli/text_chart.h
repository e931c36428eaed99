// Small pictures in terminal text: a horizontal bar and a sparkline of
// Unicode block characters, and the display width that lines columns up
// when a cell holds characters wider than one column.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "results/sparkline.h"

// Terminal columns taken by UTF-8 text: two for East Asian wide and
// fullwidth characters (file names may be Chinese), one for the rest.
std::size_t DisplayWidth(std::string_view text);

// `text` followed (PadRight) or preceded (PadLeft) by spaces up to `width`
// columns; text already as wide or wider is returned as it is.
std::string PadRight(std::string_view text, std::size_t width);
std::string PadLeft(std::string_view text, std::size_t width);

// Rows of cells as a table, each column as wide as its widest cell and two
// spaces between columns; column c is aligned to the right when right[c].
// Every row has right.size() cells. No line ends in spaces.
std::string TextTable(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<bool>& right);

// A bar of `fraction` (clamped to 0..1) of `width` columns, in eighths of a
// column ("█" and "▏" to "▉"), padded with spaces to `width` columns. A
// fraction above zero always shows at least one eighth.
std::string HorizontalBar(double fraction, std::size_t width);
