// A table of bad results: each a text that a reader of results must refuse,
// and a part of the one line it says. Shared by the readers' tests and the
// command's.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "results/result_json.h"
#include "tests/results/shaped_result.h"

namespace bad_results {

using Json = nlohmann::json;

// A result as --json writes it: two threads, three runs.
inline Json Good() { return Json::parse(ResultJson(ShapedRecord())); }

// Parses a fresh good result on each call, so one row's change never reaches another. The
// two-space indented dump puts newlines inside the text, which the history test turns into blanks.
inline std::string Changed(const std::function<void(Json&)>& change) {
  Json json = Good();
  change(json);
  return json.dump(2);
}

// The good result's text with its first `from` replaced by `to`.
inline std::string Replaced(const std::string& from, const std::string& to) {
  // Works on the compact dump, which has no blank after a colon, so a pattern such as "\"score\":"
  // must be written without one to match.
  std::string text = Good().dump();
  const std::size_t at = text.find(from);
  // When `from` is absent the result is an empty text. The table's test refuses empty texts other
  // than the row named "empty", so a pattern that stops matching is caught rather than tested as a
  // bad result.
  return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

// One row of the table: the name shown on failure, the text handed to both readers, and a part
// that the single error line must contain.
struct BadResult {
  const char* name;
  std::string text;
  const char* error;  // part of the error line
};

// Builds the whole table on each call. The history test expects BadResults().size() - 2 damaged
// lines, so adding or removing a row changes that count too.
inline std::vector<BadResult> BadResults() {
  // Taken from the good result's own score, so that Replaced finds its exact compact text whatever
  // score ShapedRecord gives.
  const std::string score = "\"score\":" + Good()["score"].dump();
  // Several rows lean on the good result's shape: two threads, three scored runs and a seed of 7.
  // Run numbers in messages count from 1, so pushing a third thread into runs[2] is reported as
  // "run 3 has 3 threads, the result 2".
  return {
      {"not JSON", "zorvandi-bench 11.36\n", "not JSON"},
      {"empty", "", "not JSON"},
      {"a list", "[1, 2]", "not a zorvandi-bench result"},
      {"threads of the wrong type", Changed([](Json& j) { j["threads"] = "two"; }),
       "\"threads\" is not a whole number"},
      {"threads -3", Changed([](Json& j) { j["threads"] = -3; }),
       "\"threads\" is -3, outside 1 to 65536"},
      {"seconds 0", Changed([](Json& j) { j["seconds"] = 0; }),
       "\"seconds\" is 0, outside 1 to 3600"},
      {"negative score", Changed([](Json& j) { j["score"] = -1.5; }),
       "\"score\" is -1.5, outside 0 or more"},
      {"negative run score", Changed([](Json& j) { j["runs"][1]["score"] = -2; }),
       "\"runs[1].score\" is -2"},
      {"negative stage", Changed([](Json& j) { j["stage_ms"]["fill"] = -0.5; }),
       "\"stage_ms.fill\" is -0.5"},
      {"seed beyond 32 bits", Changed([](Json& j) { j["seed"] = 4294967296; }),
       "\"seed\" is 4294967296"},
      {"health of no verdict", Changed([](Json& j) { j["health"] = "great"; }),
       "\"health\" is not \"clean\" or \"disturbed\""},
      {"NaN", Replaced(score, "\"score\":NaN"), "not JSON"},
      {"Infinity", Replaced(score, "\"score\":Infinity"), "not JSON"},
      {"a number beyond double", Replaced(score, "\"score\":1e999"), "not JSON"},
      {"a text field of 2000 bytes",
       Changed([](Json& j) { j["cpu_model"] = std::string(2000, 'x'); }),
       "\"cpu_model\" is longer than 1000 characters"},
      {"a field of 10 MB", Changed([](Json& j) { j["cpu_model"] = std::string(10 << 20, 'x'); }),
       "holds a text, a number or a run of blanks longer than 1 MiB"},
      {"10 MB of blanks", std::string(10 << 20, ' ') + "{}", "longer than 1 MiB"},
      {"deep nesting", std::string(100000, '['), "nested deeper than 32 levels"},
      {"deep nesting in a field", Replaced("\"seed\":7", "\"seed\":" + std::string(40, '[')),
       "nested deeper than 32 levels"},
      {"older format", Changed([](Json& j) { j["format"] = 0; }), "of result format 0, older"},
      {"newer format", Changed([](Json& j) { j["format"] = 2; }),
       "of result format 2, newer than the format 1"},
      {"score 0 with scored runs", Changed([](Json& j) { j["score"] = 0; }),
       "contradicts itself: its score 0 is not"},
      {"score of one run, not the median",
       Changed([](Json& j) { j["score"] = j["runs"][0]["score"]; }),
       "contradicts itself: its score"},
      {"a run of another thread count",
       Changed([](Json& j) { j["runs"][2]["rounds_per_thread"].push_back(5); }),
       "contradicts itself: run 3 has 3 threads, the result 2"},
      {"a run's rounds against its threads'",
       Changed([](Json& j) { j["runs"][0]["rounds"] = j["runs"][0]["rounds"].get<int>() + 1; }),
       "contradicts itself: run 1 counts"},
      {"the rounds against the runs'",
       Changed([](Json& j) { j["rounds"] = j["rounds"].get<int>() + 1; }),
       "contradicts itself: it counts"},
  };
}

}  // namespace bad_results
