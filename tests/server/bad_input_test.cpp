// Bad input over real HTTP, as a table: each case gets its status and its
// one sentence, and the server answers others right after. Then the cases
// that need time or their own server: a client that trickles its request,
// and the per-address limits (with and without a trusted proxy).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "postgres_database.h"

namespace {

// One row of the table: the request to send, the status it must get, and a piece of text that must
// occur somewhere in the answer's error sentence (a substring search, not a whole match).
struct BadCase {
  const char* name;
  HttpCall call;  // "{id}" in the target: a stored result's id; "{gone}": a deleted one's
  // Compared with HttpAnswer::status; a 405 here also makes the test check the Allow header.
  long status;
  const char* sentence;  // a part of the answer's sentence
};

// MadeUpJson sets "score" to the median of the runs, so a change to "score" alone makes the two
// disagree: the median case sets 150 against a single run of 100.
std::string Changed(const std::function<void(nlohmann::ordered_json&)>& change) {
  nlohmann::ordered_json json = MadeUpJson(MadeUpResult{});
  change(json);
  return json.dump();
}

// Only the first occurrence is replaced, and text without `from` comes back unchanged; in the
// made-up text "runs" precede the top-level "score", so the NaN case rewrites the first run's
// score.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Passed as a raw header line; libcurl sends it as written.
const std::string kJson = "Content-Type: application/json";

std::vector<BadCase> BadCases() {
  // Pretty-printed (dump(2)) valid result, so cutting it at half its length leaves an object that
  // is never closed and fails to parse.
  const std::string whole = MadeUpText(MadeUpResult{});
  // The 10 MB body is 10 << 20 = 10,485,760 spaces; the bare "Content-Type:" line makes libcurl
  // drop the header it would otherwise add for a POST body, so that case reaches the server with
  // no content type at all.
  return {
      {"not JSON", {"POST", "/api/v1/results", "hello", {kJson}}, 400, "not JSON"},
      {"truncated",
       {"POST", "/api/v1/results", whole.substr(0, whole.size() / 2), {kJson}},
       400,
       "not JSON"},
      {"JSON but no result",
       {"POST", "/api/v1/results", R"({"score": 5})", {kJson}},
       400,
       "not a zorvandi-bench result"},
      {"empty body", {"POST", "/api/v1/results", "", {kJson}}, 400, "not JSON"},
      {"NaN score",
       {"POST", "/api/v1/results", Replaced(whole, "\"score\": 100.0", "\"score\": NaN"), {kJson}},
       400,
       "not JSON"},
      {"wrong content type",
       {"POST", "/api/v1/results", whole, {"Content-Type: text/plain"}},
       415,
       "application/json"},
      {"no content type",
       {"POST", "/api/v1/results", whole, {"Content-Type:"}},
       415,
       "application/json"},
      {"another format version",
       {"POST", "/api/v1/results", Changed([](auto& j) { j["format"] = 2; }), {kJson}},
       422,
       "newer than the format"},
      {"score not the median of its runs",
       {"POST", "/api/v1/results", Changed([](auto& j) { j["score"] = 150.0; }), {kJson}},
       422,
       "median"},
      {"negative figures",
       {"POST",
        "/api/v1/results",
        Changed([](auto& j) {
          // The run's score is lowered with the top-level one, so the median of [-5] is still -5
          // and only the rule against negative figures can reject it.
          j["score"] = -5.0;
          j["runs"][0]["score"] = -5.0;
        }),
        {kJson}},
       422,
       "cannot be right"},
      {"architecture of the wrong kind",
       {"POST",
        "/api/v1/results",
        Changed([](auto& j) { j["architecture"] = "x86 64; drop"; }),
        {kJson}},
       422,
       "architecture"},
      {"hypervisor not a truth value",
       {"POST", "/api/v1/results", Changed([](auto& j) { j["hypervisor"] = "yes"; }), {kJson}},
       422,
       "hypervisor"},
      {"a 10 MB body",
       {"POST", "/api/v1/results", std::string(10 << 20, ' '), {kJson}},
       413,
       "larger"},
      {"unknown group",
       {"GET", "/api/v1/groups/no-such-cpu:x86_64:1t", {}, {}},
       404,
       "no such group"},
      {"bad id", {"GET", "/api/v1/results/12abc", {}, {}}, 400, "not a result's number"},
      {"id zero", {"GET", "/api/v1/results/0", {}, {}}, 400, "not a result's number"},
      {"unknown id", {"GET", "/api/v1/results/999999", {}, {}}, 404, "no result"},
      {"wrong token",
       {"DELETE", "/api/v1/results/{id}", {}, {"Authorization: Bearer 0123456789abcdef"}},
       403,
       "not the result's"},
      {"no token", {"DELETE", "/api/v1/results/{id}", {}, {}}, 401, "Bearer"},
      {"a second delete",
       {"DELETE", "/api/v1/results/{gone}", {}, {"Authorization: Bearer 0123"}},
       404,
       "no result"},
      {"wrong method", {"PUT", "/api/v1/results", whole, {kJson}}, 405, "method"},
      {"unknown address", {"GET", "/api/v2/groups", {}, {}}, 404, "nothing at this address"},
      {"dot segments", {"GET", "/api/v1/../v1/groups", {}, {}}, 404, "nothing at this address"},
      {"broken escape in the query", {"GET", "/api/v1/groups?filter=%zz", {}, {}}, 400, "query"},
      {"standing without a score",
       {"GET", "/api/v1/standing?group=x", {}, {}},
       400,
       "group and a score"},
      {"standing of a negative score",
       {"GET", "/api/v1/standing?group=x&score=-1", {}, {}},
       400,
       "not a number"},
      {"standing of an unknown group",
       {"GET", "/api/v1/standing?group=x&score=1", {}, {}},
       404,
       "no such group"},
  };
}

// Runs every test once per database given in the instantiation below.
class BadInputTest : public ApiTest {};

// One result is kept and one deleted so that the placeholders name a live and a removed id; after
// each bad request the kept result must still be served, and at the end the group must hold only
// that one result.
TEST_P(BadInputTest, EachGetsItsStatusAndSentenceWhileOthersAreServed) {
  const Uploaded kept = Upload(ScoredResult(100.0, 1));
  const Uploaded gone = Upload(ScoredResult(101.0, 2));
  // Deleting first makes the second-delete row hit an id that existed, so it must get 404 rather
  // than an authorisation error.
  ASSERT_EQ(Delete(gone.id, gone.token).status, 200);
  // Taken by value so its target can be rewritten; SCOPED_TRACE puts the row's name on every
  // failure inside the loop.
  for (BadCase bad : BadCases()) {
    SCOPED_TRACE(bad.name);
    bad.call.target = Replaced(bad.call.target, "{id}", std::to_string(kept.id));
    bad.call.target = Replaced(bad.call.target, "{gone}", std::to_string(gone.id));
    // Fetch sends the path as written, so "/api/v1/../v1/groups" reaches the server with its dot
    // segments.
    const HttpAnswer answer = Fetch(port(), bad.call);
    EXPECT_EQ(answer.status, bad.status) << answer.body;
    EXPECT_NE(answer.Sentence().find(bad.sentence), std::string::npos) << answer.body;
    // Only the wrong-method row expects 405, and /api/v1/results must then offer POST alone.
    if (bad.status == 405) {
      EXPECT_EQ(answer.allow, "POST");
    }
    // The same read after every row shows a rejected request leaves the server able to answer.
    const HttpAnswer other = Get(port(), "/api/v1/results/" + std::to_string(kept.id));
    EXPECT_EQ(other.status, 200) << other.body;
  }
  // A count of 1: the deleted result is not counted and no bad upload was stored.
  EXPECT_EQ(Get(port(), "/api/v1/groups").Json()["groups"][0]["count"], 1);
}

// PrintDatabaseName gives each instance a readable name in test output.
INSTANTIATE_TEST_SUITE_P(Database, BadInputTest,
                         testing::Values(SqliteDatabase(), PostgresDatabase()), PrintDatabaseName);

// A raw connection to the server, for requests no HTTP library would send.
class RawClient {
 public:
  // A failed connect is recorded, not thrown; callers check connected() before sending.
  explicit RawClient(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Ten seconds, zero microseconds: recv then fails after 10 s without data, which ends ReadAll.
    timeval timeout{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // Copies are deleted so the descriptor is closed exactly once.
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // True only when the whole text is accepted in one call; MSG_NOSIGNAL turns a write to a
  // connection the server closed into an error instead of a SIGPIPE that would end the test
  // process.
  bool Send(std::string_view text) {
    return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // What arrives until the server closes or 10 s pass.
  std::string ReadAll() {
    // The loop stops on 0 (the server closed) or -1 (an error or the receive timeout).
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd_, buffer, sizeof buffer, 0)) > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Each test starts its own server in its own folder.
class SlowClientTest : public testing::Test {
 protected:
  TestFolder folder_;
};

// With one thread serving, two clients trickle their bodies a byte every
// 200 ms: others are answered meanwhile, and each trickler is cut off once
// the deadline of 1.5 s has passed, with nothing stored.
TEST_F(SlowClientTest, ATricklingClientHoldsNoWorkerAndMeetsTheDeadline) {
  // A single worker and a 1.5 s deadline: if a trickler held that worker, the reads below would
  // stall.
  RunningServer server((folder_.path() / "r.db").string(), folder_.path(),
                       {"--threads", "1", "--request-deadline-ms", "1500"});
  ASSERT_NE(server.port(), 0) << server.Log();
  using Clock = std::chrono::steady_clock;
  // -1 marks a trickler that never connected; it then fails the lower-bound check.
  std::vector<double> cut_after(2, -1.0);
  std::vector<std::string> answers(2);
  std::vector<std::thread> tricklers;
  for (std::size_t t = 0; t < cut_after.size(); ++t) {
    // Each thread writes only its own slot t, so no lock is needed; the main thread reads them
    // after join.
    tricklers.emplace_back([&, t] {
      RawClient client(server.port());
      if (!client.connected()) return;
      const auto start = Clock::now();
      // The headers promise 100 bytes but at most 40 follow, so the request can never finish on
      // its own.
      client.Send(
          "POST /api/v1/results HTTP/1.1\r\nHost: 127.0.0.1\r\n"
          "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n");
      // Bounded: 40 bytes, 8 s, unless cut off before.
      for (int i = 0; i < 40 && client.Send("{"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      // Empty when the server closed without sending any response bytes.
      answers[t] = client.ReadAll();
      cut_after[t] = std::chrono::duration<double>(Clock::now() - start).count();
    });
  }
  const auto start = Clock::now();
  int served = 0;
  // About 20 reads at 50 ms spacing within one second, while both tricklers are mid-request.
  while (Clock::now() - start < std::chrono::seconds(1)) {
    served += Get(server.port(), "/api/v1/groups").status == 200 ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& trickler : tricklers) trickler.join();
  EXPECT_GE(served, 5);
  for (std::size_t t = 0; t < cut_after.size(); ++t) {
    // Not cut before the deadline; with a byte every 200 ms, about 8 bytes have been sent by 1.5
    // s.
    EXPECT_GE(cut_after[t], 1.5);
    EXPECT_LT(cut_after[t], 5.0) << "cut off after its deadline, not when it gave up";
    EXPECT_EQ(answers[t], "");
  }
  // No groups at all: neither trickled upload was stored.
  EXPECT_EQ(Get(server.port(), "/api/v1/groups").Json()["groups"].size(), 0u);
}

class RateLimitTest : public testing::Test {
 protected:
  TestFolder folder_;
};

TEST_F(RateLimitTest, AnAddressOverItsLimitIsToldWhenToComeBack) {
  // A burst of 3 reads refilled at 0.2 per second is one new read every 5 s, so a fourth read at
  // once is refused; uploads get a burst of 2.
  RunningServer server((folder_.path() / "r.db").string(), folder_.path(),
                       {"--reads-per-second", "0.2", "--read-burst", "3", "--uploads-per-second",
                        "0.2", "--upload-burst", "2"});
  ASSERT_NE(server.port(), 0) << server.Log();
  // Three reads use up the whole read burst.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(server.port(), "/api/v1/groups").status, 200);
  const HttpAnswer refused = Get(server.port(), "/api/v1/groups");
  EXPECT_EQ(refused.status, 429);
  EXPECT_FALSE(refused.Sentence().empty());
  // A missing Retry-After reads as 0 and fails; otherwise it must be whole seconds, at least 1.
  EXPECT_GE(std::stoi(refused.retry_after.empty() ? "0" : refused.retry_after), 1);
  // Uploads count apart from reads.
  EXPECT_EQ(PostJson(server.port(), ScoredResult(100.0, 1)).status, 201);
  EXPECT_EQ(PostJson(server.port(), ScoredResult(100.0, 2)).status, 201);
  EXPECT_EQ(PostJson(server.port(), ScoredResult(100.0, 3)).status, 429);
}

// X-Forwarded-For is believed from the trusted proxy only: through it, two
// forwarded addresses have a limit each; without it, the header changes
// nothing.
TEST_F(RateLimitTest, ForwardedAddressesCountOnlyFromATrustedProxy) {
  // Counts how many of three reads sent with the given X-Forwarded-For get 200.
  const auto reads = [](uint16_t port, const std::string& forwarded) {
    int ok = 0;
    for (int i = 0; i < 3; ++i) {
      ok += Fetch(port, {"GET", "/api/v1/groups", {}, {"X-Forwarded-For: " + forwarded}}).status ==
                    200
                ? 1
                : 0;
    }
    return ok;
  };
  // Three reads per address fit the burst, with no time for a refill.
  const std::vector<std::string> limits{"--reads-per-second", "0.2", "--read-burst", "3"};
  {
    std::vector<std::string> trusted = limits;
    trusted.insert(trusted.end(), {"--trusted-proxy", "127.0.0.1"});
    // The inner scope stops this server before the untrusted one starts.
    RunningServer server((folder_.path() / "a.db").string(), folder_.path(), trusted);
    ASSERT_NE(server.port(), 0) << server.Log();
    EXPECT_EQ(reads(server.port(), "192.0.2.1"), 3);
    EXPECT_EQ(reads(server.port(), "203.0.113.9, 192.0.2.2"), 3);
  }
  RunningServer server((folder_.path() / "b.db").string(), folder_.path(), limits);
  ASSERT_NE(server.port(), 0) << server.Log();
  EXPECT_EQ(reads(server.port(), "192.0.2.1"), 3);
  EXPECT_EQ(reads(server.port(), "192.0.2.2"), 0);
}

}  // namespace
