// What the server parses itself of a request's address: the path's
// segments and the query's names and values, percent-decoded. Everything
// else of HTTP is the library's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "%2F" and "+" decoded ("+" only in a query); none for a broken escape or
// a decoded NUL.
std::optional<std::string> PercentDecoded(std::string_view text, bool plus_is_space);

// "a=1&b=x%20y" as {a: "1", b: "x y"}; the first of a repeated name counts;
// none when an escape is broken.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view query);

// "/api/v1/groups/x" as {"api", "v1", "groups", "x"}, each decoded; none for
// a path that does not start with "/", holds an empty, "." or ".." segment,
// or a broken escape.
std::optional<std::vector<std::string>> PathSegments(std::string_view path);

// A result's id: a decimal number from 1 without sign or leading zeros that
// fits 63 bits; none otherwise.
std::optional<int64_t> ParseId(std::string_view text);

// A finite, non-negative decimal number; none otherwise.
std::optional<double> ParseScore(std::string_view text);
