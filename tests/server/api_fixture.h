// The fixture of the API's cases: a fresh database of the test's kind and a
// server on it, with helpers that upload and delete and insist on success.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http_client.h"
#include "made_up_results.h"
#include "running_server.h"

// Start hands this token to the server through its environment; tests send it as a bearer token
// for operator actions.
inline constexpr const char* kOperatorToken = "operator-secret-for-tests";

struct Uploaded {
  int64_t id = 0;
  std::string token;
};

class ApiTest : public testing::TestWithParam<TestDatabase> {
 protected:
  void SetUp() override {
    std::string skip_reason;
    database_ = GetParam().make(folder_.path(), skip_reason);
    // make returns an empty text and fills skip_reason when this kind of database cannot be had,
    // and the test is skipped, not failed.
    if (database_.empty()) GTEST_SKIP() << skip_reason;
    Start();
  }

  void Start() {
    server_ = std::make_unique<RunningServer>(
        database_, folder_.path(), std::vector<std::string>{},
        std::vector<std::string>{std::string("ZORVANDI_OPERATOR_TOKEN=") + kOperatorToken});
    // Port 0 means the server did not come up; its log is printed with the failure.
    ASSERT_NE(server_->port(), 0) << server_->Log();
  }
  void Restart() {
    // The server must exit with status 0 on SIGTERM; the new one opens the same database and
    // folder, so stored results remain.
    ASSERT_EQ(server_->Stop(SIGTERM), 0) << server_->Log();
    Start();
  }

  uint16_t port() const { return server_->port(); }

  Uploaded Upload(const std::string& text) {
    const HttpAnswer answer = PostJson(port(), text);
    EXPECT_EQ(answer.status, 201) << answer.body;
    const nlohmann::json json = answer.Json();
    // After the EXPECT records a failed upload, an empty Uploaded (id 0, no token) is returned so
    // the test can go on.
    if (answer.status != 201) return {};
    return {json["id"].get<int64_t>(), json["token"].get<std::string>()};
  }

  HttpAnswer Delete(int64_t id, const std::string& token) {
    return Fetch(port(), {"DELETE",
                          "/api/v1/results/" + std::to_string(id),
                          {},
                          {"Authorization: Bearer " + token}});
  }

  TestFolder folder_;
  std::string database_;
  std::unique_ptr<RunningServer> server_;
};
