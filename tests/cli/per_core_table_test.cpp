// The table of per-core scores: each CPU against the median, the spread,
// and a note for a slow core.
#include "cli/per_core_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PerCoreTable, ScoresSpreadAndANoteForASlowCore) {
  const std::vector<CoreScore> cores = {{0, 11.36}, {1, 11.2}, {2, 10.5}};
  EXPECT_EQ(PerCoreTable(cores),
            "cpu  score  vs median\n"
            "  0  11.36     +1.4 %\n"
            "  1   11.2     +0.0 %\n"
            "  2   10.5     -6.2 %\n"
            "median 11.2, spread 10.5 to 11.36 (7.7 % of the median)\n"
            "note: CPU 2 scores 6.2 % below the median: a slow core, an efficiency core of a "
            "hybrid CPU, or a core shared with other work\n");
  EXPECT_EQ(PerCoreTable({}), "no CPUs were measured\n");
}

}  // namespace
