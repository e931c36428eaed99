// The API under /api/v1: the routes as one table (method, path pattern,
// handler), each handler reading its request as outside input, acting on
// the storage and answering in JSON, errors as one sentence.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/exchange.h"
#include "server/group_figures.h"
#include "server/rate_limit.h"
#include "server/storage.h"

struct ApiLimits {
  double uploads_per_second = 2;  // per address
  double upload_burst = 20;
  double reads_per_second = 200;
  double read_burst = 400;
};

class Api {
 public:
  // `operator_token` empty: hiding is refused to everyone.
  Api(Storage& storage, ApiLimits limits, std::string operator_token);

  Response Handle(const Request& request);

  using Parameters = std::vector<std::string>;
  using Handler = Response (Api::*)(const Request&, const Parameters&);

  // The handlers the route table names.
  Response PostResultRoute(const Request& request, const Parameters& parameters);
  Response GetResultRoute(const Request& request, const Parameters& parameters);
  Response DeleteResultRoute(const Request& request, const Parameters& parameters);
  Response HideResultRoute(const Request& request, const Parameters& parameters);
  Response ListGroupsRoute(const Request& request, const Parameters& parameters);
  Response GetGroupRoute(const Request& request, const Parameters& parameters);
  Response GetStandingRoute(const Request& request, const Parameters& parameters);

 private:
  struct CachedGroup {
    int64_t revision = 0;
    GroupSummary summary;
    std::shared_ptr<const GroupFigures> figures;
  };
  struct LoadedGroup {
    std::optional<CachedGroup> group;
    StorageError error;
  };

  // The group's figures, decoded once per revision.
  LoadedGroup Group(const std::string& key);

  Storage& storage_;
  RateLimit uploads_;
  RateLimit reads_;
  std::string operator_token_;
  std::mutex cache_mutex_;
  std::unordered_map<std::string, CachedGroup> cache_;
};
