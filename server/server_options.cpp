/*
 * Parses zorvandi-server's arguments as option and value pairs: a table maps each option name to a
 * setter that writes the value into ServerOptions and reports whether it was acceptable.
 * ParseServerOptions walks the arguments and stops at the first unknown option, missing value or
 * rejected value, returning the options parsed so far with a one-line error. Numbers go through
 * from_chars, must fill the whole text and must meet a per-option minimum. Options that are not
 * given keep the defaults of ServerOptions and its nested limits.
 */
#include "server/server_options.h"

#include <charconv>
#include <functional>
#include <map>

const char* const kServerUsage =
    "Usage: zorvandi-server [--db FILE|postgresql://...] [--listen ADDRESS:PORT]\n"
    "         [--trusted-proxy ADDRESS]... [--operator-token-file FILE] [--port-file FILE]\n"
    "         [--body-limit BYTES] [--connections N] [--connections-per-address N]\n"
    "         [--idle-timeout SECONDS] [--request-deadline-ms MS] [--threads N]\n"
    "         [--uploads-per-second R] [--upload-burst N] [--reads-per-second R]\n"
    "         [--read-burst N]\n"
    "Serves the results API under /api/v1 (default 127.0.0.1:8080, the database\n"
    "in the user's data folder). The operator's token is read from the file, or\n"
    "from ZORVANDI_OPERATOR_TOKEN.\n";

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& value, T lowest) {
  // from_chars accepts no leading '+' or blanks, so "+5" and " 5" fail, and "5x" fails the end
  // check.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too large for T fails with result_out_of_range; lowest then sets a floor, so
  // "--connections 0" is rejected against 1u.
  return error == std::errc() && end == text.data() + text.size() && value >= lowest;
}

using Setter = std::function<bool(ServerOptions&, const std::string&)>;

const std::map<std::string, Setter>& Setters() {
  // A function-local static is built once, on first use, and C++11 makes that initialization
  // thread-safe.
  static const std::map<std::string, Setter> kSetters{
      {"--db",
       [](ServerOptions& o, const std::string& v) {
         // A later --db replaces an earlier one; an empty value is stored but still rejected.
         o.database = v;
         return !v.empty();
       }},
      {"--listen",
       [](ServerOptions& o, const std::string& v) {
         const auto listen = ParseListen(v);
         if (listen) o.listen = *listen;
         return listen.has_value();
       }},
      {"--trusted-proxy",
       [](ServerOptions& o, const std::string& v) {
         // Repeating --trusted-proxy adds to the set, and an address given twice is kept once.
         o.proxies.insert(v);
         return true;
       }},
      {"--operator-token-file",
       [](ServerOptions& o, const std::string& v) {
         o.operator_token_file = v;
         return !v.empty();
       }},
      {"--port-file",
       [](ServerOptions& o, const std::string& v) {
         o.port_file = v;
         return !v.empty();
       }},
      {"--body-limit",
       [](ServerOptions& o, const std::string& v) {
         // lowest must have the field's exact type so the template deduces a single T, hence
         // std::size_t{1} and 1u.
         return ParseNumber(v, o.http.body_bytes, std::size_t{1});
       }},
      {"--connections",
       [](ServerOptions& o, const std::string& v) {
         return ParseNumber(v, o.http.connections, 1u);
       }},
      {"--connections-per-address",
       [](ServerOptions& o, const std::string& v) {
         return ParseNumber(v, o.http.connections_per_address, 1u);
       }},
      {"--idle-timeout",
       [](ServerOptions& o, const std::string& v) {
         return ParseNumber(v, o.http.idle_seconds, 1u);
       }},
      {"--request-deadline-ms",
       [](ServerOptions& o, const std::string& v) {
         int64_t ms = 0;
         // Parsed into int64_t first because request_deadline is a duration, not a plain number.
         if (!ParseNumber(v, ms, int64_t{1})) return false;
         o.http.request_deadline = std::chrono::milliseconds(ms);
         return true;
       }},
      {"--threads",
       [](ServerOptions& o, const std::string& v) { return ParseNumber(v, o.http.threads, 1u); }},
      {"--uploads-per-second",
       [](ServerOptions& o, const std::string& v) {
         // Rates may be fractional but at least 0.001 per second; bursts are at least 1.0.
         return ParseNumber(v, o.api.uploads_per_second, 0.001);
       }},
      {"--upload-burst",
       [](ServerOptions& o, const std::string& v) {
         return ParseNumber(v, o.api.upload_burst, 1.0);
       }},
      {"--reads-per-second",
       [](ServerOptions& o, const std::string& v) {
         return ParseNumber(v, o.api.reads_per_second, 0.001);
       }},
      {"--read-burst", [](ServerOptions& o,
                          const std::string& v) { return ParseNumber(v, o.api.read_burst, 1.0); }},
  };
  return kSetters;
}

}  // namespace

std::optional<Listen> ParseListen(const std::string& text) {
  // rfind takes the last colon, so "[::1]:0" splits into "[::1]" and "0"; text with no colon, or
  // one starting with ':', is rejected.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  Listen listen;
  listen.address = text.substr(0, colon);
  if (listen.address.starts_with('[') && listen.address.ends_with(']')) {
    // Only a fully bracketed address is unwrapped, so "[::1]" becomes "::1" while "[::1" is kept
    // as it is.
    listen.address = listen.address.substr(1, listen.address.size() - 2);
  }
  // Port 0 passes the floor; anything above 65535 fails from_chars as out of range for uint16_t.
  if (!ParseNumber(text.substr(colon + 1), listen.port, uint16_t{0})) return std::nullopt;
  return listen;
}

ParsedServerOptions ParseServerOptions(const std::vector<std::string>& arguments) {
  ParsedServerOptions parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // --help takes no value and does not stop parsing, so a later wrong option still produces an
    // error.
    if (name == "--help" || name == "-h") {
      parsed.options.help = true;
      continue;
    }
    const auto setter = Setters().find(name);
    if (setter == Setters().end()) {
      parsed.error = "unknown option " + name;
      return parsed;
    }
    if (i + 1 == arguments.size()) {
      parsed.error = name + " needs a value";
      return parsed;
    }
    // The next argument is taken as the value even when it starts with "--", so "--db --listen"
    // stores "--listen" as the database.
    const std::string& value = arguments[++i];
    if (!setter->second(parsed.options, value)) {
      parsed.error = name + " does not take \"" + value + "\"";
      return parsed;
    }
  }
  return parsed;
}
