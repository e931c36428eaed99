// The API served over HTTP by libmicrohttpd, which owns the connections:
// an epoll loop on a few threads, so that a slow client holds a connection
// slot and never a thread; at most so many connections, and so many from one
// address; an idle connection closed after a while; a body declared larger
// than the limit refused with 413 before it is read, and a client whose body
// is not in within the deadline (or runs past the limit unannounced) cut
// off, since HTTP has no answer in the middle of a body. The server reads no HTTP itself beyond
// the path and query (server/url_parts.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

class Api;
struct MHD_Daemon;

struct HttpLimits {
  std::size_t body_bytes = std::size_t{4} << 20;  // a result of a long run is a few hundred kB
  unsigned connections = 512;
  unsigned connections_per_address = 32;
  unsigned idle_seconds = 15;
  // From the first byte of the body to its last.
  std::chrono::milliseconds request_deadline{20000};
  unsigned threads = 4;
};

struct Listen {
  std::string address = "127.0.0.1";  // IPv4 or IPv6, without brackets
  uint16_t port = 8080;               // 0: any free port
};

class HttpServer {
 public:
  // `proxies`: the addresses whose X-Forwarded-For is believed.
  HttpServer(Api& api, HttpLimits limits, std::set<std::string> proxies);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Starts serving; the reason when it cannot.
  std::string Start(const Listen& listen);
  // The port it listens on, once started.
  uint16_t port() const { return port_; }

  // For the library's callbacks.
  Api& api() { return api_; }
  const HttpLimits& limits() const { return limits_; }
  const std::set<std::string>& proxies() const { return proxies_; }

 private:
  Api& api_;
  HttpLimits limits_;
  std::set<std::string> proxies_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
};
