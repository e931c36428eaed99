// The score of the CPU test: about one hundredth of the rounds run, corrected
// by a small time term.
#pragma once

#include <cstdint>

// The score of a run from its round counter and its final elapsed time:
//
//   score = (round_counter + RoundToPlaces(6 / (elapsed_ms / 100), 2) - 1) / 100
//
// The counter is a double so that MinuteScore can pass counts scaled to a
// minute; a whole count converts exactly.
double ComputeScore(double round_counter, double elapsed_ms);

// The score of a run of any length, on the scale of the window's one-minute
// score: rounds per minute divided by 100. It is ComputeScore with the round
// counter and the final elapsed time both scaled to a minute by
// f = 60 / seconds:
//
//   score = (round_counter * f + RoundToPlaces(6 / (elapsed_ms * f / 100), 2) - 1) / 100
//
// For a 60-second run f is exactly 1, so this is ComputeScore bit for bit.
double MinuteScore(int32_t round_counter, double elapsed_ms, int32_t seconds);

// Rounds half away from zero to `places` decimals, after a nudge of 1e-12 on
// the scaled magnitude.
double RoundToPlaces(double value, int32_t places);
