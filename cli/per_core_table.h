// The table of one-thread scores CPU by CPU, for --per-core.
#pragma once

#include <span>
#include <string>

#include "measure/cpu_affinity.h"

// Each CPU's score and its difference from the median, the spread, and a
// note for each CPU more than 5 % below the median.
std::string PerCoreTable(std::span<const CoreScore> cores);
