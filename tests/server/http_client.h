// A small HTTP client for the server's tests, by libcurl, talking only to
// 127.0.0.1 with a bounded time per request.
#pragma once

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Status 0 also when libcurl cannot start or the request fails or times out.
struct HttpAnswer {
  long status = 0;  // 0: no answer (the connection failed)
  std::string body;
  // Raw header values, empty when the header was absent.
  std::string retry_after;
  std::string allow;
  // Parsing with exceptions off yields a discarded value for a body that is not JSON, instead of
  // throwing.
  nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
  // Empty unless the body is a JSON object whose "error" is a string.
  std::string Sentence() const {
    const nlohmann::json json = Json();
    return json.is_object() && json.contains("error") && json["error"].is_string()
               ? json["error"].get<std::string>()
               : std::string();
  }
};

struct HttpCall {
  std::string method = "GET";
  std::string target;  // path and query
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
};

// Returning size * count tells libcurl all the data was taken; any other value aborts the
// transfer.
inline std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Called once per header line, status line included; trailing CR and LF are stripped and names
// match case-insensitively, with the value taken after "Name: ".
inline std::size_t KeepHeader(char* data, std::size_t size, std::size_t count, void* out) {
  auto& answer = *static_cast<HttpAnswer*>(out);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const auto value_of = [&](std::string_view name) {
    // A line longer than the name is required, so a header with an empty value leaves the field as
    // it was.
    return line.size() > name.size() && strncasecmp(line.c_str(), name.data(), name.size()) == 0
               ? line.substr(name.size())
               : std::string();
  };
  if (auto v = value_of("Retry-After: "); !v.empty()) answer.retry_after = v;
  if (auto v = value_of("Allow: "); !v.empty()) answer.allow = v;
  return size * count;
}

// One request to 127.0.0.1:port, at most 20 s.
inline HttpAnswer Fetch(uint16_t port, const HttpCall& call) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return answer;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + call.target;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  // "*" keeps any proxy from the environment away from the loopback request.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Stops libcurl from resolving "../" segments, so such paths reach the server as written.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  // A POST with an empty body still sends its length as 0; libcurl reads the body through the
  // pointer during perform, while call is still alive.
  if (!call.body.empty() || call.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  }
  curl_slist* headers = nullptr;
  for (const std::string& header : call.headers)
    headers = curl_slist_append(headers, header.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &KeepHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  // The status is read only on success, so a timeout or refused connection leaves 0.
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  }
  // The header list is freed only after perform has used it.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

inline HttpAnswer Get(uint16_t port, const std::string& target) {
  return Fetch(port, {"GET", target, {}, {}});
}

inline HttpAnswer PostJson(uint16_t port, const std::string& body) {
  return Fetch(port, {"POST", "/api/v1/results", body, {"Content-Type: application/json"}});
}
