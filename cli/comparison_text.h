// A comparison of results for people: the tables, the verdicts and a bar
// chart of the scores.
#pragma once

#include <span>
#include <string>

#include "results/comparison.h"

// The table of results (label, CPU, threads, versions, score, ratio to the
// first, health), the table of stage times with their ratios to the first, a
// verdict line for each result against the first, and a bar chart of the
// scores. At least one result.
std::string ComparisonText(std::span<const ComparedResult> results);

// The bar chart alone: one line per result, the longest bar for the best
// score, the first result marked.
std::string ScoreBars(std::span<const ComparedResult> results);
