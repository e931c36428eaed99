// The saved runs for people: the listing of `zorvandi-bench history`.
#pragma once

#include <string>

#include "results/history.h"

// Number, date, source (the command or the window), options, score and
// health of every saved run, and a sparkline of the scores (a step of 3 % of
// their median).
std::string HistoryListing(const History& history);
