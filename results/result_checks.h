// The checks of a result read from outside (a file, a history line) before
// any figure is taken from it: every value in the range the result schema
// (docs/zorvandi-bench.schema.json) gives it, and the result in agreement
// with itself. Each returns one line saying what is wrong, or an empty text.
// Fields that are missing are not their concern (the readers say which they
// need); a field that is there must be right.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Every field the program reads, of its type and within its range: whole
// numbers where counts are, finite numbers, no negative score or time,
// threads from 1, seconds from 1 to 3600, texts of at most kMaxTextField
// characters.
std::string CheckResultRanges(const nlohmann::json& result);

// The score is the median of the finished runs' scores, each run's rounds
// are the sum of its threads' rounds and the result's the sum of its runs',
// and every run has the result's number of threads (one with --per-core).
std::string CheckResultConsistency(const nlohmann::json& result);

// The longest text field (a CPU's model name, a version) a result can hold.
constexpr std::size_t kMaxTextField = 1000;

// "not of the zorvandi-bench result schema: "FIELD" is not KIND".
std::string SchemaError(const std::string& field, const char* kind);

// `json` holds `key` as a text.
bool IsText(const nlohmann::json& json, const char* key);

// Why `json` is not a result this program can compare with: not ours, of a
// newer format or of another workload; empty when it is one.
std::string IdentityError(const nlohmann::json& json);

// What is wrong with a result that is one of ours, before any figure is
// taken from it: a value out of its range (CheckResultRanges), or a
// contradiction (CheckResultConsistency).
std::string CheckResult(const nlohmann::json& json);
