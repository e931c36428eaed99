// The score of a run of any length, on the scale of the window's one-minute
// score: rounds per minute divided by 100.
#pragma once

#include <cstdint>

// The window's formula with the round counter and the final elapsed time
// both scaled to a minute by f = 60 / seconds:
//
//   score = (roundCounter * f + RoundToPlaces(6 / (elapsed_ms * f / 100), 2) - 1) / 100
//
// For a 60-second run f is exactly 1, so this is ComputeScore bit for bit.
double MinuteScore(int32_t round_counter, double elapsed_ms, int32_t seconds);
