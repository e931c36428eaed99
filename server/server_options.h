// zorvandi-server's command line.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/http_server.h"

struct ServerOptions {
  std::string database;  // a SQLite file or a postgresql:// address; "" the default file
  Listen listen;
  std::set<std::string> proxies;
  std::string operator_token_file;  // "": ZORVANDI_OPERATOR_TOKEN, or none
  std::string port_file;            // "": none; else the port is written there once listening
  HttpLimits http;
  ApiLimits api;
  bool help = false;
};

struct ParsedServerOptions {
  ServerOptions options;
  std::string error;  // one line when the command line is wrong
};

ParsedServerOptions ParseServerOptions(const std::vector<std::string>& arguments);

extern const char* const kServerUsage;

// "127.0.0.1:8080", "[::1]:0"; none when it is not an address and port.
std::optional<Listen> ParseListen(const std::string& text);
