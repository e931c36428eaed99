// Reading JSON that comes from outside (result files, history lines) with
// bounds: at most kMaxResultBytes of text, nesting at most kMaxJsonDepth
// deep, numbers finite. The round times of every round, which a comparison
// never needs and which make up nearly all of a long run's result, are
// passed over instead of kept, so that the memory used stays a small part of
// the text's size, and no text, number or run of blanks longer than
// kMaxTokenBytes is read. Only the results layer's own files include this header.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The largest result read. A result holds the time of every round of every
// thread: about 17 bytes each as --json writes it (one to a line, indented),
// about 7 in a history line. An hour's run (the longest --seconds) of rounds
// of 10 ms on 64 threads is about 390 MB, on this project's 2-CPU machine
// (rounds of 160 ms) 1.4 MB; results of the default minute are a few hundred
// kB at most. Reading streams, so the cap bounds the time a bad file takes
// (half a minute at the parser's 30 MB/s), not the memory.
constexpr std::size_t kMaxResultBytes = std::size_t{1} << 30;

// The longest text, number or run of blanks read: the parser keeps a copy of
// each as it reads it, so that this bounds the memory it takes besides the
// value. A result's texts are short (results/result_checks.h).
constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;

// Results nest five deep (the result, its runs, a run, its threads' round
// times, one thread's); anything much deeper is not one.
constexpr int kMaxJsonDepth = 32;

// What is kept of a result: all but the round times (what a comparison, a
// fleet or the history listing needs), or the whole of it (for a report that
// draws every round).
enum class JsonDetail { kSummary, kWhole };

struct JsonInput {
  nlohmann::json value;  // discarded when `error` is set
  std::string error;     // one line, without the input's name
};

// Parses `text` (one JSON value) within the bounds.
JsonInput ParseJsonInput(std::string_view text, JsonDetail detail = JsonDetail::kSummary);

// Reads and parses the file within the bounds, reading it in pieces: a file
// (or a pipe, or /dev/zero) longer than kMaxResultBytes is refused once that
// much has been read.
JsonInput ReadJsonFile(const std::filesystem::path& file, JsonDetail detail = JsonDetail::kSummary);
