// What judging a fleet reads of a result: its host, group, runs (each named
// by the host's job and the result's start time, so that one run given
// twice can be found) and per-core runs, and when it started.
#pragma once

#include <string>
#include <string_view>

#include "results/fleet.h"

struct LoadedFleetHost {
  FleetHostInput host;
  std::string started_at;  // as the result gives it; empty for an older result
  std::string error;       // as ParseResult's (results/comparison_reader.h), when not empty
};

// Reads the JSON text of one result for a fleet. A result that does not say
// where it ran is named after `label` (its file name without ".json").
LoadedFleetHost ParseFleetHost(std::string_view text, std::string label);

struct JsonInput;  // results/json_input.h

// The same from JSON read within bounds (results/json_input.h).
LoadedFleetHost FleetHostOf(const JsonInput& input, std::string label);
