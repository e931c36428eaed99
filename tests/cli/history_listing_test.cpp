// The listing of the saved runs: number, date, source, options, score and health,
// and the sparkline of the scores.
#include "cli/history_listing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/results/history_fixture.h"

namespace {

TEST_F(HistoryTest, MissingFileListsNoSavedRuns) {
  EXPECT_TRUE(Has(HistoryListing(ReadHistory(file_)), "no saved runs in " + file_.string()))
      << file_;
}

TEST_F(HistoryTest, ListingWithSparkline) {
  nlohmann::json verified = nlohmann::json::parse(Result(22.9, 2, 10));
  verified["seed"] = 7;
  verified["verify"] = true;
  verified["health"] = "clean";
  verified["runs"] = nlohmann::json::array(
      {nlohmann::json::object(), nlohmann::json::object(), nlohmann::json::object()});
  Save(Result(11.36), 1000000000);
  Save(verified.dump(), 1000000060);
  nlohmann::json disturbed = nlohmann::json::parse(Result(8.19));
  disturbed["health"] = "disturbed";
  Save(disturbed.dump(), 1000003600);
  nlohmann::json per_core = nlohmann::json::parse(Result(11.0, 1, 5));
  per_core["per_core"] = {{{"cpu", 0}, {"score", 10.9}}, {{"cpu", 1}, {"score", 11.1}}};
  per_core["runs"] = nlohmann::json::array({nlohmann::json::object(), nlohmann::json::object()});
  Save(per_core.dump(), 1000007200);
  const std::string listing = HistoryListing(ReadHistory(file_));
  EXPECT_EQ(
      listing,
      " #  saved (UTC)       source   options                                  score  health\n"
      "@1  2001-09-09 01:46  command  1 thread, 60 s                           11.36\n"
      "@2  2001-09-09 01:47  command  2 threads, 10 s, 3 runs, seed 7, verify   22.9  clean\n"
      "@3  2001-09-09 02:46  command  1 thread, 60 s                            8.19  disturbed\n"
      "@4  2001-09-09 03:46  command  1 thread, 5 s, per core, 2 CPUs             11\n"
      "\n"
      // The median is (11 + 11.36) / 2 = 11.18: 11.36 is 1.6 % above it,
      // more than half a step of 3 %, one block up ("▇"); 11 is 1.6 % below,
      // one block down ("▅"); 22.9 is far above and 8.19 27 % below.
      "scores, oldest first: ▇█▁▅  8.19 to 22.9\n");
}

// Damaged lines are listed where they are, without a number: @N counts the
// saved runs only, as a comparison does, so @2 is the run after the damage.
TEST_F(HistoryTest, DamagedLinesAreListedWithoutANumber) {
  nlohmann::json negative = nlohmann::json::parse(Result(12.0, 1, 60));
  negative["threads"] = -3;
  fs::create_directories(file_.parent_path());
  WriteFile(file_, HistoryLine(Result(11.0), 1000000000) + "not json\n" +
                       HistoryLine(negative.dump(), 1000000000) +
                       HistoryLine(Result(12.5), 1000000060) + "{\"score\": 1");
  const std::string listing = HistoryListing(ReadHistory(file_));
  EXPECT_EQ(listing,
            " #  saved (UTC)       source   options                                "
            "                                               score  health\n"
            "@1  2001-09-09 01:46  command  1 thread, 60 s                         "
            "                                                  11\n"
            " -                             line 2: not JSON                       "
            "                                                   -  damaged\n"
            " -                             line 3: not of the zorvandi-bench resul"
            "t schema: \"threads\" is -3, outside 1 to 65536      -  damaged\n"
            "@2  2001-09-09 01:47  command  1 thread, 60 s                         "
            "                                                12.5\n"
            " -                             line 5: cut short                      "
            "                                                   -  damaged\n"
            "\n"
            "scores, oldest first: ▄█  11 to 12.5\n");
}

}  // namespace
