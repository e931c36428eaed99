/*
 * Matches each request against one fixed route table, charges the matched route's rate limiter for
 * the client's address, and calls the route's member handler with the path parameters. The
 * handlers check their input, call Storage, and turn each outcome into a status and a JSON body. A
 * failed storage call becomes a 503 with a retry delay, or otherwise a 500, and no detail reaches
 * the client. Group figures are read through a per-key cache that is checked against the stored
 * revision on every read. cache_mutex_ is held only around map access, never during storage calls.
 */
#include "server/api.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

#include "server/api_json.h"
#include "server/secrets.h"
#include "server/upload.h"
#include "server/url_parts.h"

namespace {

using Json = nlohmann::json;

// The most groups one listing gives.
constexpr int32_t kMaxListedGroups = 1000;
// The longest filter text and group key read from a request.
constexpr std::size_t kMaxQueryText = 200;
// How long a client is asked to wait while the database cannot be reached.
constexpr int kUnavailableRetrySeconds = 5;

struct Route {
  std::string_view method;
  // Segments after /api/v1; "{}" takes any one segment as a parameter.
  std::vector<std::string_view> pattern;
  Api::Handler handler;
  bool upload;  // counted against the upload limit, not the read limit
};

// retry_after 0 and an empty `allow` mean no Retry-After or Allow header.
Response JsonResponse(int status, const Json& body) { return {status, body.dump(), 0, {}}; }

// A storage failure as the client hears it; the details go to no client.
Response StorageFailed(const StorageError& error) {
  // kUnavailable is the only failure a client is asked to retry; every other kind, kBroken
  // included, answers 500.
  if (error.failure == StorageFailure::kUnavailable) {
    Response response = ErrorResponse(503, "The database cannot be reached; try again shortly.");
    response.retry_after = kUnavailableRetrySeconds;
    return response;
  }
  return ErrorResponse(500, "The database failed to answer.");
}

// The parameters when `segments` fit `pattern`.
std::optional<Api::Parameters> Match(const std::vector<std::string_view>& pattern,
                                     const std::vector<std::string>& segments) {
  // The path must be "api", "v1" and then exactly one segment per pattern entry. For example,
  // /api/v1/results/7/hide gives 5 segments against the 3-entry hide pattern, and yields
  // parameters {"7"}.
  if (segments.size() != pattern.size() + 2 || segments[0] != "api" || segments[1] != "v1") {
    return std::nullopt;
  }
  Api::Parameters parameters;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == "{}") {
      // Parameters are collected in placeholder order, so handlers read the first "{}" as
      // parameters[0].
      parameters.push_back(segments[i + 2]);
    } else if (pattern[i] != segments[i + 2]) {
      return std::nullopt;
    }
  }
  return parameters;
}

bool IsJsonType(std::string_view type) {
  // Only the part before any ';' is compared, so "application/json; charset=utf-8" passes. The
  // comparison is exact: no case folding and no trimming.
  const std::string_view media = type.substr(0, type.find(';'));
  return media == "application/json";
}

// The token of "Authorization: Bearer TOKEN"; empty when there is none.
std::string BearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme must match case and its single space exactly; "bearer x" and a bare "Bearer " both
  // give an empty token.
  if (!authorization.starts_with(kScheme)) return {};
  return std::string(authorization.substr(kScheme.size()));
}

Response BadId() { return ErrorResponse(400, "The id is not a result's number."); }

const std::vector<Route>& Routes() {
  // A function-local static, built once on first use. The first route whose pattern and method
  // both fit wins; no two routes here share a method and a pattern.
  static const std::vector<Route> kRoutes{
      {"POST", {"results"}, &Api::PostResultRoute, true},
      {"GET", {"results", "{}"}, &Api::GetResultRoute, false},
      {"DELETE", {"results", "{}"}, &Api::DeleteResultRoute, true},
      {"POST", {"results", "{}", "hide"}, &Api::HideResultRoute, true},
      {"GET", {"groups"}, &Api::ListGroupsRoute, false},
      {"GET", {"groups", "{}"}, &Api::GetGroupRoute, false},
      {"GET", {"standing"}, &Api::GetStandingRoute, false},
  };
  return kRoutes;
}

}  // namespace

Response ErrorResponse(int status, std::string_view sentence) {
  return JsonResponse(status, Json{{"error", sentence}});
}

// Each limiter takes its rate and burst from `limits`; the operator token is moved in.
Api::Api(Storage& storage, ApiLimits limits, std::string operator_token)
    : storage_(storage),
      uploads_(limits.uploads_per_second, limits.upload_burst),
      reads_(limits.reads_per_second, limits.read_burst),
      operator_token_(std::move(operator_token)) {}

Response Api::Handle(const Request& request) {
  const auto segments = PathSegments(request.path);
  // A path that PathSegments cannot split answers the same 404 as an unknown address.
  if (!segments) return ErrorResponse(404, "There is nothing at this address.");
  // Gathers the methods of routes whose path fit but whose method did not, for the Allow header of
  // a 405. PUT /api/v1/results/7 gives "GET, DELETE".
  std::string allowed;
  for (const Route& route : Routes()) {
    const auto parameters = Match(route.pattern, *segments);
    if (!parameters) continue;
    if (route.method != request.method) {
      allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
      continue;
    }
    // The limiter is charged only once path and method both match, so 404s and 405s cost a client
    // nothing. Take returns the seconds to wait, and anything above 0 refuses the request.
    RateLimit& limit = route.upload ? uploads_ : reads_;
    if (const int wait = limit.Take(request.client); wait > 0) {
      Response response = ErrorResponse(429, "Too many requests from this address; wait a little.");
      response.retry_after = wait;
      return response;
    }
    return (this->*route.handler)(request, *parameters);
  }
  if (!allowed.empty()) {
    Response response = ErrorResponse(405, "This address does not take this method.");
    response.allow = allowed;
    return response;
  }
  return ErrorResponse(404, "There is nothing at this address.");
}

Api::LoadedGroup Api::Group(const std::string& key) {
  // The revision is read first on every call. A group with no revision answers an empty
  // LoadedGroup with no error, which callers turn into a 404.
  const Stored<std::optional<int64_t>> revision = storage_.Revision(key);
  if (revision.error) return {std::nullopt, revision.error};
  if (!revision.value) return {};
  {
    std::lock_guard lock(cache_mutex_);
    const auto found = cache_.find(key);
    // A cached entry serves only while its revision equals the stored one. The lock is dropped
    // before the storage reads below, so a slow read does not hold up other lookups.
    if (found != cache_.end() && found->second.revision == *revision.value)
      return {found->second, {}};
  }
  // The revision cached is the one in the figures row, not the one read above.
  const Stored<std::optional<GroupFiguresRow>> row = storage_.Figures(key);
  if (row.error) return {std::nullopt, row.error};
  if (!row.value) return {};
  auto figures = DecodeGroupFigures(row.value->figures_text);
  // Text that does not decode is reported as kBroken, which reaches the client as a 500.
  if (!figures) return {std::nullopt, {StorageFailure::kBroken, "undecodable figures of " + key}};
  CachedGroup cached{row.value->revision, row.value->summary,
                     std::make_shared<const GroupFigures>(std::move(*figures))};
  std::lock_guard lock(cache_mutex_);
  // A later decode of the same key overwrites the entry.
  cache_[key] = cached;
  return {cached, {}};
}

Response Api::PostResultRoute(const Request& request, const Parameters& /*parameters*/) {
  // The content type is checked before the body is read at all.
  if (!IsJsonType(request.content_type)) {
    return ErrorResponse(415, "A result is sent as application/json.");
  }
  ReadUpload read = ReadUploadedResult(request.body);
  // A body that is not a result answers 400; one that contradicts itself answers 422.
  if (read.problem == UploadProblem::kNotAResult) {
    return ErrorResponse(400, "This is not a zorvandi-bench result: " + read.error + ".");
  }
  if (read.problem == UploadProblem::kContradicts) {
    return ErrorResponse(422, "This result cannot be right: " + read.error + ".");
  }
  // The plain token is given to the client only in this answer. Storage receives only its SHA-256
  // hex, which DeleteResultRoute compares against later.
  const std::string token = NewToken();
  if (token.empty()) return ErrorResponse(500, "The server could not make a delete token.");
  const Stored<InsertOutcome> stored =
      storage_.Insert({read.result, read.content_hash, Sha256Hex(token)});
  if (stored.error) return StorageFailed(stored.error);
  // A duplicate answers 409 with the existing id but no token.
  if (stored.value.duplicate) {
    return JsonResponse(409, {{"error", "This result was uploaded before; its id is given."},
                              {"id", stored.value.id}});
  }
  Json answer{{"id", stored.value.id},
              {"token", token},
              {"group", stored.value.group_key},
              {"location", "/api/v1/results/" + std::to_string(stored.value.id)}};
  // The standing is added only when the group loads. A storage error here is not reported and the
  // upload still answers 201, just without "standing".
  const LoadedGroup group = Group(stored.value.group_key);
  if (group.group) {
    answer["standing"] =
        StandingJson(group.group->summary, *group.group->figures, read.result.score);
  }
  return JsonResponse(201, answer);
}

Response Api::GetResultRoute(const Request& /*request*/, const Parameters& parameters) {
  const auto id = ParseId(parameters[0]);
  if (!id) return BadId();
  const Stored<std::optional<StoredResult>> found = storage_.Get(*id);
  if (found.error) return StorageFailed(found.error);
  if (!found.value) return ErrorResponse(404, "There is no result with this id.");
  return JsonResponse(200, ResultAnswer(*found.value));
}

Response Api::DeleteResultRoute(const Request& request, const Parameters& parameters) {
  const auto id = ParseId(parameters[0]);
  if (!id) return BadId();
  const std::string token = BearerToken(request.authorization);
  // A missing or malformed header answers 401; a token that is present but wrong answers 403 from
  // the switch below.
  if (token.empty()) {
    return ErrorResponse(401, "Deleting a result takes its token as \"Authorization: Bearer\".");
  }
  // The token is hashed the same way as at upload, so storage compares digests.
  const Stored<DeleteOutcome> outcome = storage_.Delete(*id, Sha256Hex(token));
  if (outcome.error) return StorageFailed(outcome.error);
  switch (outcome.value) {
    case DeleteOutcome::kNotFound:
      return ErrorResponse(404, "There is no result with this id.");
    case DeleteOutcome::kWrongToken:
      return ErrorResponse(403, "This token is not the result's.");
    case DeleteOutcome::kDeleted:
      // Only kDeleted falls through to the 200 answer.
      break;
  }
  return JsonResponse(200, {{"deleted", *id}});
}

Response Api::HideResultRoute(const Request& request, const Parameters& parameters) {
  const auto id = ParseId(parameters[0]);
  if (!id) return BadId();
  // An empty operator token refuses every caller, even one sending an empty bearer token.
  if (operator_token_.empty() || !SameSecret(BearerToken(request.authorization), operator_token_)) {
    return ErrorResponse(403, "Only the operator's token hides a result.");
  }
  const Stored<bool> hidden = storage_.Hide(*id);
  if (hidden.error) return StorageFailed(hidden.error);
  if (!hidden.value) return ErrorResponse(404, "There is no result with this id.");
  return JsonResponse(200, {{"hidden", *id}});
}

Response Api::ListGroupsRoute(const Request& request, const Parameters& /*parameters*/) {
  const auto filter = request.query.find("filter");
  // An absent filter is passed as empty text. The listing is capped at kMaxListedGroups.
  const std::string text = filter != request.query.end() ? filter->second : "";
  if (text.size() > kMaxQueryText) return ErrorResponse(400, "The filter is too long.");
  const Stored<std::vector<GroupSummary>> groups = storage_.ListGroups(text, kMaxListedGroups);
  if (groups.error) return StorageFailed(groups.error);
  Json list = Json::array();
  for (const GroupSummary& group : groups.value) list.push_back(GroupSummaryJson(group));
  return JsonResponse(200, {{"groups", list}});
}

Response Api::GetGroupRoute(const Request& /*request*/, const Parameters& parameters) {
  // An over-long key answers 404 without touching storage.
  if (parameters[0].size() > kMaxQueryText) return ErrorResponse(404, "There is no such group.");
  const LoadedGroup group = Group(parameters[0]);
  if (group.error) return StorageFailed(group.error);
  if (!group.group) return ErrorResponse(404, "There is no such group.");
  return JsonResponse(200, GroupAnswer(group.group->summary, *group.group->figures));
}

Response Api::GetStandingRoute(const Request& request, const Parameters& /*parameters*/) {
  const auto key = request.query.find("group");
  const auto score_text = request.query.find("score");
  // Both query values are required; a missing one answers 400 before anything else is checked.
  if (key == request.query.end() || score_text == request.query.end()) {
    return ErrorResponse(400, "A standing takes a group and a score: ?group=...&score=....");
  }
  const auto score = ParseScore(score_text->second);
  // The score is parsed before the key length is checked, so a bad score answers 400 even for an
  // over-long key.
  if (!score) return ErrorResponse(400, "The score is not a number from 0 up.");
  if (key->second.size() > kMaxQueryText) return ErrorResponse(404, "There is no such group.");
  const LoadedGroup group = Group(key->second);
  if (group.error) return StorageFailed(group.error);
  if (!group.group) return ErrorResponse(404, "There is no such group.");
  return JsonResponse(200, StandingJson(group.group->summary, *group.group->figures, *score));
}
