// The API's cases on a real server over HTTP, once per database
// (INSTANTIATE_TEST_SUITE_P below; a PostgreSQL instance adds itself the same
// way): uploads, duplicates, a group's figures as results arrive and leave,
// the listing and its filter, standings, deletes and the operator's hide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.h"

namespace {

constexpr const char* kI7Group = "intel-core-i7-8700:x86_64:1t:whole:zorvandi-round_1:0.1.0:metal";

TEST_P(ApiTest, UploadAnswersWithIdTokenAndWhereItStands) {
  const HttpAnswer posted = PostJson(port(), ScoredResult(100.0, 1));
  ASSERT_EQ(posted.status, 201) << posted.body;
  const auto answer = posted.Json();
  EXPECT_EQ(answer["group"], kI7Group);
  EXPECT_EQ(answer["token"].get<std::string>().size(), 64u);
  // One result alone is too few to rank, so the percentile in its standing is null.
  EXPECT_EQ(answer["standing"]["too_few_to_rank"], true);
  EXPECT_TRUE(answer["standing"]["percentile"].is_null());
  const int64_t id = answer["id"];
  EXPECT_EQ(answer["location"], "/api/v1/results/" + std::to_string(id));

  const HttpAnswer got = Get(port(), "/api/v1/results/" + std::to_string(id));
  ASSERT_EQ(got.status, 200) << got.body;
  const auto result = got.Json();
  EXPECT_EQ(result["score"], 100.0);
  EXPECT_EQ(result["run_scores"], nlohmann::json::array({100.0}));
  EXPECT_EQ(result["cpu_model"], "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  EXPECT_EQ(result["architecture"], "x86_64");
  EXPECT_EQ(result["hypervisor"], false);
  EXPECT_EQ(result["ran_on"], "2026-12-13");
  EXPECT_EQ(result["health"], "clean");
}

TEST_P(ApiTest, TheSameResultTwiceGivesTheFirstIdBack) {
  const std::string text = ScoredResult(100.0, 1);
  const HttpAnswer first = PostJson(port(), text);
  ASSERT_EQ(first.status, 201) << first.body;
  const HttpAnswer second = PostJson(port(), text);
  EXPECT_EQ(second.status, 409) << second.body;
  EXPECT_EQ(second.Json()["id"], first.Json()["id"]);
  EXPECT_FALSE(second.Json().contains("token"));
  // The duplicate did not add to the group, which still counts one.
  EXPECT_EQ(Get(port(), std::string("/api/v1/groups/") + kI7Group).Json()["count"], 1);
}

// Twelve clean scores 100..111, one disturbed and one far outlier: the
// reference keeps the twelve. Percentiles by linear interpolation between
// ranks, worked out by hand: the 25th at rank 0.25 * 11 = 2.75, 102.75.
TEST_P(ApiTest, GroupFiguresFollowUploadsAndDeletes) {
  std::vector<Uploaded> uploaded;
  // The second argument of ScoredResult differs for each upload, so none of them is taken as a
  // repeat of another.
  for (int i = 0; i < 12; ++i) uploaded.push_back(Upload(ScoredResult(100.0 + i, i)));
  Upload(ScoredResult(50.0, 100, "disturbed"));
  Upload(ScoredResult(1000.0, 101));
  auto group = Get(port(), std::string("/api/v1/groups/") + kI7Group).Json();
  EXPECT_EQ(group["count"], 14);
  EXPECT_EQ(group["reference_count"], 12);
  EXPECT_EQ(group["too_few_to_rank"], false);
  EXPECT_EQ(group["left_out"]["disturbed"], 1);
  EXPECT_EQ(group["left_out"]["outliers"], 1);
  // The twelve reference scores 100 to 111 have their median halfway between 105 and 106; p75 sits
  // at rank 0.75 * 11 = 8.25, between 108 and 109.
  EXPECT_DOUBLE_EQ(group["median"].get<double>(), 105.5);
  EXPECT_DOUBLE_EQ(group["percentiles"]["p25"].get<double>(), 102.75);
  EXPECT_DOUBLE_EQ(group["percentiles"]["p75"].get<double>(), 108.25);
  int64_t binned = 0;
  for (const auto& bin : group["histogram"]) binned += bin["count"].get<int64_t>();
  // The histogram bins only the twelve reference scores, leaving out the disturbed and the
  // outlying one.
  EXPECT_EQ(binned, 12);
  // 105.5 has six reference scores below it: the 50th percentile.
  auto standing = Get(port(), std::string("/api/v1/standing?group=") + kI7Group + "&score=105.5");
  ASSERT_EQ(standing.status, 200) << standing.body;
  EXPECT_DOUBLE_EQ(standing.Json()["percentile"].get<double>(), 50.0);

  // The highest leaves: gone from its address and from the figures at once.
  const Uploaded& last = uploaded.back();
  // Deleting 111 leaves 100 to 110: count 13, reference 11, and the median at rank 5, which is
  // 105.
  EXPECT_EQ(Delete(last.id, last.token).status, 200);
  EXPECT_EQ(Get(port(), "/api/v1/results/" + std::to_string(last.id)).status, 404);
  group = Get(port(), std::string("/api/v1/groups/") + kI7Group).Json();
  EXPECT_EQ(group["count"], 13);
  EXPECT_EQ(group["reference_count"], 11);
  EXPECT_DOUBLE_EQ(group["median"].get<double>(), 105.0);
  // The listing must show the same updated figures as the group's own address.
  const auto listed = Get(port(), "/api/v1/groups").Json()["groups"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["count"], 13);
  EXPECT_DOUBLE_EQ(listed[0]["median"].get<double>(), 105.0);
}

// A group that empties and fills again shows its new figures, never those a
// reader kept from before it emptied: first one disturbed result, then one
// clean one.
TEST_P(ApiTest, AGroupThatEmptiesAndReturnsShowsItsNewFigures) {
  const std::string group_path = std::string("/api/v1/groups/") + kI7Group;
  const Uploaded before = Upload(ScoredResult(100.0, 1, "disturbed"));
  auto group = Get(port(), group_path).Json();
  ASSERT_EQ(group["reference_count"], 0);
  ASSERT_EQ(group["left_out"]["disturbed"], 1);
  ASSERT_EQ(Delete(before.id, before.token).status, 200);
  // With its only result gone the group no longer exists: 404 at its address and absent from the
  // listing.
  EXPECT_EQ(Get(port(), group_path).status, 404);
  EXPECT_TRUE(Get(port(), "/api/v1/groups").Json()["groups"].empty());
  Upload(ScoredResult(120.0, 2));
  group = Get(port(), group_path).Json();
  EXPECT_EQ(group["count"], 1);
  EXPECT_EQ(group["reference_count"], 1);
  // The new clean result is the group's only one, and its disturbed count is back to zero.
  EXPECT_EQ(group["left_out"]["disturbed"], 0);
}

TEST_P(ApiTest, DeletingTakesTheResultsOwnTokenOnce) {
  const Uploaded first = Upload(ScoredResult(100.0, 1));
  const Uploaded second = Upload(ScoredResult(101.0, 2));
  const HttpAnswer wrong = Delete(first.id, second.token);
  // Another result's token is refused and the result stays; after its own token deletes it, a
  // second delete finds nothing but still answers with a sentence.
  EXPECT_EQ(wrong.status, 403) << wrong.body;
  EXPECT_EQ(Get(port(), "/api/v1/results/" + std::to_string(first.id)).status, 200);
  EXPECT_EQ(Delete(first.id, first.token).status, 200);
  const HttpAnswer again = Delete(first.id, first.token);
  EXPECT_EQ(again.status, 404) << again.body;
  EXPECT_FALSE(again.Sentence().empty());
  // The other result is untouched by either delete.
  EXPECT_EQ(Get(port(), "/api/v1/results/" + std::to_string(second.id)).status, 200);
}

TEST_P(ApiTest, GroupsAreListedByTextWithHypervisorRunsApart) {
  // Three uploads form three groups: the default model on bare metal, a second model, and the
  // default model under a hypervisor.
  Upload(ScoredResult(100.0, 1));
  MadeUpResult ryzen;
  ryzen.cpu_model = "AMD Ryzen 7 5800X 8-Core Processor";
  Upload(MadeUpText(ryzen));
  MadeUpResult virtual_i7;
  virtual_i7.hypervisor = true;
  Upload(MadeUpText(virtual_i7));
  const auto all = Get(port(), "/api/v1/groups").Json()["groups"];
  EXPECT_EQ(all.size(), 3u);
  // The filter ignores case, '+' stands for a space in the query, and cpu_model comes back
  // lowercased.
  const auto ryzens = Get(port(), "/api/v1/groups?filter=RYZEN+7").Json()["groups"];
  ASSERT_EQ(ryzens.size(), 1u);
  EXPECT_EQ(ryzens[0]["cpu_model"], "amd ryzen 7 5800x 8-core processor");
  const auto i7s = Get(port(), "/api/v1/groups?filter=i7-8700").Json()["groups"];
  // The default model's part number matches both of its groups, which differ only in hypervisor.
  ASSERT_EQ(i7s.size(), 2u);
  EXPECT_NE(i7s[0]["group"], i7s[1]["group"]);
  EXPECT_NE(i7s[0]["hypervisor"], i7s[1]["hypervisor"]);
  // A filter that matches no model gives an empty list, not an error.
  EXPECT_EQ(Get(port(), "/api/v1/groups?filter=sparc").Json()["groups"].size(), 0u);
}

TEST_P(ApiTest, TheOperatorHidesAResultFromEveryAnswer) {
  const Uploaded shown = Upload(ScoredResult(100.0, 1));
  const std::string hide = "/api/v1/results/" + std::to_string(shown.id) + "/hide";
  // The uploader's own token is refused for a hide.
  const HttpAnswer refused =
      Fetch(port(), {"POST", hide, {}, {"Authorization: Bearer " + shown.token}});
  EXPECT_EQ(refused.status, 403) << refused.body;
  const HttpAnswer hidden =
      Fetch(port(), {"POST", hide, {}, {"Authorization: Bearer " + std::string(kOperatorToken)}});
  EXPECT_EQ(hidden.status, 200) << hidden.body;
  // After the hide, the result, its group and the listing entry all answer as if it had never been
  // uploaded.
  EXPECT_EQ(Get(port(), "/api/v1/results/" + std::to_string(shown.id)).status, 404);
  EXPECT_EQ(Get(port(), std::string("/api/v1/groups/") + kI7Group).status, 404);
  EXPECT_EQ(Get(port(), "/api/v1/groups").Json()["groups"].size(), 0u);
}

TEST_P(ApiTest, FiguresSurviveARestart) {
  for (int i = 0; i < 10; ++i) Upload(ScoredResult(200.0 + i, i));
  Restart();
  const auto group = Get(port(), std::string("/api/v1/groups/") + kI7Group).Json();
  EXPECT_EQ(group["count"], 10);
  // Ten scores 200 to 209 have median 204.5, read back after the restart.
  EXPECT_DOUBLE_EQ(group["median"].get<double>(), 204.5);
}

// Every kind of answer against its definition in
// docs/zorvandi-server-api.schema.json, by Debian's python3-jsonschema.
TEST_P(ApiTest, AnswersFollowTheDocumentedSchema) {
  std::vector<Uploaded> uploaded;
  HttpAnswer first;
  // The last upload's answer is kept for the upload_answer check, and each id and token for the
  // delete and hide below.
  for (int i = 0; i < 12; ++i) {
    const HttpAnswer posted = PostJson(port(), ScoredResult(100.0 + i, i));
    if (i == 11) first = posted;
    uploaded.push_back({posted.Json()["id"].get<int64_t>(), posted.Json()["token"]});
  }
  const std::string group = std::string("/api/v1/groups/") + kI7Group;
  const std::string id = std::to_string(uploaded[0].id);
  // The first error comes from repeating the very first upload, ScoredResult(100.0, 0); the second
  // comes from an id that is not a number.
  const struct {
    const char* definition;
    HttpAnswer answer;
  } answers[] = {
      {"upload_answer", first},
      {"result", Get(port(), "/api/v1/results/" + id)},
      {"groups_answer", Get(port(), "/api/v1/groups")},
      {"group_answer", Get(port(), group)},
      {"standing", Get(port(), std::string("/api/v1/standing?group=") + kI7Group + "&score=3")},
      {"error", PostJson(port(), ScoredResult(100.0, 0))},
      {"error", Get(port(), "/api/v1/results/x")},
      {"delete_answer", Delete(uploaded[1].id, uploaded[1].token)},
      {"hide_answer", Fetch(port(), {"POST",
                                     "/api/v1/results/" + id + "/hide",
                                     {},
                                     {"Authorization: Bearer " + std::string(kOperatorToken)}})},
  };
  for (const auto& [definition, answer] : answers) {
    SCOPED_TRACE(definition);
    // The answer body goes to a file and the validator's output to a log, both in the test's
    // folder. A status of 0 from std::system means the body matched the named definition;
    // otherwise the body and the log are printed.
    const std::filesystem::path file = folder_.path() / "answer.json";
    std::ofstream(file) << answer.body;
    const std::filesystem::path log = folder_.path() / "check.log";
    const std::string command = std::string("python3 ") + ZORVANDI_VALIDATE_ANSWER + " " +
                                ZORVANDI_API_SCHEMA + " " + definition + " " + file.string() +
                                " > " + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream reasons(log);
    EXPECT_EQ(status, 0) << answer.body << "\n"
                         << std::string(std::istreambuf_iterator<char>(reasons), {});
  }
}

// Each TEST_P runs once for each database listed here, and PrintDatabaseName gives each instance
// its name.
INSTANTIATE_TEST_SUITE_P(Database, ApiTest, testing::Values(SqliteDatabase()), PrintDatabaseName);

}  // namespace
