// The rule that keeps outliers out of a group's reference distribution, as
// the API's documentation states it, and its constants.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::string_view kOutlierRule =
    "A group's reference distribution leaves out every result whose health was not clean and "
    "every score more than 4 robust spreads (1.4826 median absolute deviations of the clean "
    "scores, at least 1 % of their median) from their median; a group with fewer than 10 "
    "scores left is too few to rank.";

// Scores further than this many robust spreads from the median are left out.
// Chosen by simulation (tests/server/outlier_rule_simulation_test.cpp).
inline constexpr double kOutlierSpreads = 4.0;
// Scales a median absolute deviation to a normal distribution's standard
// deviation.
inline constexpr double kMadToNormal = 1.4826;
// The spread is at least this share of the median, so that a group of
// nearly equal scores does not leave out a score one round apart.
inline constexpr double kMinSpreadShare = 0.01;
// Below this many reference scores a group says "too few to rank".
inline constexpr std::size_t kMinimumRanked = 10;
