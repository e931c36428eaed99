// The JSON of the API's answers (docs/zorvandi-server-api.schema.json).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "server/group_figures.h"
#include "server/storage.h"

nlohmann::json ResultAnswer(const StoredResult& result);
nlohmann::json GroupSummaryJson(const GroupSummary& group);
// The summary, the distribution and what was left out and why.
nlohmann::json GroupAnswer(const GroupSummary& group, const GroupFigures& figures);
// Where `score` stands in the group: a percentile, or "too few to rank".
nlohmann::json StandingJson(const GroupSummary& group, const GroupFigures& figures, double score);
