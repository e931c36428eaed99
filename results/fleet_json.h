// A fleet's judgement as one JSON object, laid out as
// docs/zorvandi-bench-fleet.schema.json describes.
#pragma once

#include <string>

#include "results/fleet.h"

// The report as `zorvandi-bench fleet --json` prints it (indented, ending in
// a newline), with kFleetRule and the number of result files it was made of.
std::string FleetJson(const FleetReport& report, std::size_t results);
