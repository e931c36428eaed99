// The rate of a run, or a row of scores, as one line of block characters:
// the JSON result carries it beside the figures, and the reports show it.
#pragma once

#include <span>
#include <string>

// One block character (U+2581 to U+2588) per value. The median value, give
// or take half a step, is "▆"; each `step` (a share of the median) above or
// below it moves one block up or down, to "█" and "▁" at the ends. So a
// steady series is a flat line of "▆", noise smaller than half a step does
// not show, and with a step of 3 % a dip of 5 % stands two blocks lower.
std::string Sparkline(std::span<const double> values, double step);
