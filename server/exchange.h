// One HTTP request as the routes see it, already read whole by the HTTP
// library within its limits, and the answer they give.
#pragma once

#include <map>
#include <string>

struct Request {
  std::string method;
  std::string path;                          // as sent, without the query
  std::map<std::string, std::string> query;  // decoded; the first of a repeated name
  std::string content_type;                  // "" when absent
  std::string authorization;                 // "" when absent
  std::string body;
  std::string client;  // the client's address (after a trusted proxy's X-Forwarded-For)
};

struct Response {
  int status = 200;
  std::string body;     // JSON
  int retry_after = 0;  // seconds, for 429 and 503; 0: no header
  std::string allow;    // for 405
};

// The error answer: {"error": sentence}.
Response ErrorResponse(int status, std::string_view sentence);
