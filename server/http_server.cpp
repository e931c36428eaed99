/*
 * Connects libmicrohttpd's callbacks to the Api. OnUri creates a Pending for each request and
 * keeps its raw address; OnRequest is then called several times for that request: once before the
 * body, once per body piece, and once at the end, when it answers. Body pieces go through
 * TakeBody, which refuses a body that is too large or too slow. The last call builds a Request
 * with RequestOf and sends the Api's answer, or an error, through Send. OnCompleted frees the
 * Pending, and Start binds the IPv4 or IPv6 address and starts the daemon with the limits.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

#include "server/api.h"
#include "server/exchange.h"
#include "server/url_parts.h"

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of one request while it is read: its address as sent, its
// body so far, and the refusal once one is decided.
struct Pending {
  // Kept escaped, because KeepEscaped leaves the text as sent; RequestOf splits it at the first
  // "?".
  std::string uri;
  // Set on the first OnRequest call, which comes before any body piece, so the deadline counts
  // from there.
  Clock::time_point body_started{};
  // Also marks that the first OnRequest call has been seen; DeclaredTooLarge is checked only while
  // this is false.
  bool body_begun = false;
  std::string body;
  // 0 while the request is accepted; otherwise the HTTP status to answer with.
  int refused = 0;  // status
  const char* refusal = nullptr;
};

constexpr const char* kTooLarge = "The body is larger than the server takes.";
constexpr const char* kTooSlow = "The request was not sent within the server's deadline.";

// An absent header and an empty one both give "".
std::string HeaderOf(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value != nullptr ? value : "";
}

// Gives "" for any family other than IPv4 and IPv6, since the buffer starts zeroed.
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  return text;
}

// The client's address: the peer's, or, when the peer is a proxy we were
// told to believe, the last address its X-Forwarded-For names.
std::string ClientOf(HttpServer& server, MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  std::string peer = info != nullptr ? AddressText(info->client_addr) : "";
  if (!server.proxies().contains(peer)) return peer;
  const std::string forwarded = HeaderOf(connection, "X-Forwarded-For");
  const std::size_t comma = forwarded.rfind(',');
  std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
  const auto first = last.find_first_not_of(' ');
  // A missing header, or one made only of spaces, falls back to the peer.
  if (first == std::string::npos) return peer;
  last = last.substr(first, last.find_last_not_of(' ') - first + 1);
  // A value longer than an IPv6 address text also falls back to the peer.
  return last.size() <= INET6_ADDRSTRLEN ? last : peer;
}

MHD_Result Send(MHD_Connection* connection, const Response& answer) {
  // MUST_COPY lets the library keep its own copy, so `answer` may go away once this returns.
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  if (answer.retry_after > 0) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER,
                            std::to_string(answer.retry_after).c_str());
  }
  if (!answer.allow.empty()) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, answer.allow.c_str());
  }
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  // Drops this function's reference only; the queued response stays with the connection until it
  // is sent.
  MHD_destroy_response(response);
  return queued;
}

// Moves the body out of `pending`, so it is called once per request. `bad_query` is set only when
// a "?" is present and ParseQuery fails.
Request RequestOf(HttpServer& server, MHD_Connection* connection, const char* method,
                  Pending& pending, bool& bad_query) {
  Request request;
  request.method = method;
  const std::string_view uri = pending.uri;
  const std::size_t question = uri.find('?');
  request.path = std::string(uri.substr(0, question));
  if (question != std::string_view::npos) {
    auto query = ParseQuery(uri.substr(question + 1));
    bad_query = !query;
    if (query) request.query = std::move(*query);
  }
  request.content_type = HeaderOf(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
  request.authorization = HeaderOf(connection, MHD_HTTP_HEADER_AUTHORIZATION);
  request.body = std::move(pending.body);
  request.client = ClientOf(server, connection);
  return request;
}

// Frees the buffered body at once, so a refused request holds no memory while the library finishes
// it.
void Refuse(Pending& pending, int status, const char* sentence) {
  pending.refused = status;
  pending.refusal = sentence;
  pending.body.clear();
  pending.body.shrink_to_fit();
}

// A body piece: kept, or the request refused for its size or its slowness.
void TakeBody(const HttpServer& server, Pending& pending, const char* data, std::size_t size) {
  // The first refusal stays; later pieces are dropped.
  if (pending.refused != 0) return;
  const Clock::time_point now = Clock::now();
  if (!pending.body_begun) {
    pending.body_begun = true;
    pending.body_started = now;
  }
  // The time is checked before the size, so a late piece gets 408 even when it is also too large.
  // Example: with a limit of 4194304 bytes, 4194000 kept and a piece of 400 gives 413.
  if (now - pending.body_started > server.limits().request_deadline) {
    Refuse(pending, 408, kTooSlow);
  } else if (pending.body.size() + size > server.limits().body_bytes) {
    Refuse(pending, 413, kTooLarge);
  } else {
    pending.body.append(data, size);
  }
}

// A missing, empty or non-numeric Content-Length, or one too big for uint64_t, is not refused
// here; TakeBody still limits what arrives.
bool DeclaredTooLarge(const HttpServer& server, MHD_Connection* connection) {
  const std::string length = HeaderOf(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
  uint64_t bytes = 0;
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
  return error == std::errc() && end == length.data() + length.size() &&
         bytes > server.limits().body_bytes;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* /*url*/, const char* method,
                     const char* /*version*/, const char* upload_data,
                     std::size_t* upload_data_size, void** state) {
  auto& server = *static_cast<HttpServer*>(cls);
  auto* pending = static_cast<Pending*>(*state);
  // With no Pending, MHD_NO makes the library close the connection.
  if (pending == nullptr) return MHD_NO;
  if (!pending->body_begun && pending->refused == 0 && DeclaredTooLarge(server, connection)) {
    // Refused before a byte of the body is read; the library closes the
    // connection after the answer.
    Refuse(*pending, 413, kTooLarge);
    return Send(connection, ErrorResponse(413, kTooLarge));
  }
  if (*upload_data_size > 0) {
    // Setting the size to 0 tells the library the piece was consumed.
    TakeBody(server, *pending, upload_data, *upload_data_size);
    *upload_data_size = 0;
    // The library answers nothing in the middle of a body: a client too
    // slow, or sending more than it may without saying so before, is cut off.
    return pending->refused != 0 ? MHD_NO : MHD_YES;
  }
  if (!pending->body_begun) {
    // The first call comes before the body: wait for it.
    pending->body_begun = true;
    pending->body_started = Clock::now();
    return MHD_YES;
  }
  if (pending->refused != 0)
    return Send(connection, ErrorResponse(pending->refused, pending->refusal));
  bool bad_query = false;
  const Request request = RequestOf(server, connection, method, *pending, bad_query);
  // A malformed query gets 400 before the Api sees the request.
  if (bad_query) return Send(connection, ErrorResponse(400, "The query is not well formed."));
  return Send(connection, server.api().Handle(request));
}

// Its return value becomes `*state` for every OnRequest call of the request.
void* OnUri(void* /*cls*/, const char* uri, MHD_Connection* /*connection*/) {
  auto* pending = new Pending;
  pending->uri = uri;
  return pending;
}

// Runs for finished and aborted requests alike, so each Pending from OnUri is freed once.
void OnCompleted(void* /*cls*/, MHD_Connection* /*connection*/, void** state,
                 MHD_RequestTerminationCode /*code*/) {
  delete static_cast<Pending*>(*state);
  *state = nullptr;
}

// The path and query are decoded by url_parts, so the library leaves them
// as sent.
std::size_t KeepEscaped(void* /*cls*/, MHD_Connection* /*connection*/, char* text) {
  // Returning the length unchanged leaves the text undecoded.
  return std::strlen(text);
}

}  // namespace

HttpServer::HttpServer(Api& api, HttpLimits limits, std::set<std::string> proxies)
    : api_(api), limits_(limits), proxies_(std::move(proxies)) {}

// The daemon stops in the destructor body, before the members its callbacks read are destroyed.
HttpServer::~HttpServer() {
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
}

// The address must be a literal, tried first as IPv4, then as IPv6; a host name is refused.
std::string HttpServer::Start(const Listen& listen) {
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* address = nullptr;
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD;
  if (inet_pton(AF_INET, listen.address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(listen.port);
    address = reinterpret_cast<const sockaddr*>(&v4);
  } else if (inet_pton(AF_INET6, listen.address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(listen.port);
    address = reinterpret_cast<const sockaddr*>(&v6);
    flags |= MHD_USE_IPv6;
  } else {
    return "\"" + listen.address + "\" is not an IP address";
  }
  // `this` is every callback's cls, so the server must outlive the daemon.
  daemon_ = MHD_start_daemon(
      flags, listen.port, nullptr, nullptr, &OnRequest, this, MHD_OPTION_SOCK_ADDR, address,
      MHD_OPTION_THREAD_POOL_SIZE, limits_.threads, MHD_OPTION_CONNECTION_LIMIT,
      limits_.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connections_per_address,
      MHD_OPTION_CONNECTION_TIMEOUT, limits_.idle_seconds, MHD_OPTION_NOTIFY_COMPLETED,
      &OnCompleted, this, MHD_OPTION_URI_LOG_CALLBACK, &OnUri, this, MHD_OPTION_UNESCAPE_CALLBACK,
      &KeepEscaped, this, MHD_OPTION_END);
  if (daemon_ == nullptr) {
    return "cannot listen on " + listen.address + " port " + std::to_string(listen.port);
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  // With port 0 the system picks one; the bound port is read back here.
  port_ = info != nullptr ? info->port : listen.port;
  return {};
}
