// A fleet's judgement as the text `zorvandi-bench fleet` prints: the groups
// with their statistics, one row per host worst first, the cores of per-core
// runs, the hosts expected but missing, and the rule.
#pragma once

#include <cstddef>
#include <string>

struct FleetReport;

// `results`: the number of result files the report was made of.
std::string FleetText(const FleetReport& report, std::size_t results);
