/*
 * Builds the JSON bodies of the API's answers from stored results, group summaries and decoded
 * group figures. Every optional value becomes JSON null through Nullable. GroupAnswer starts from
 * GroupSummaryJson and adds the distribution. StandingJson and GroupAnswer share TooFew, so both
 * agree on when a group is too small to rank.
 */
#include "server/api_json.h"

#include "server/outlier_rule.h"

namespace {

using Json = nlohmann::json;

Json Nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(); }
Json Nullable(const std::optional<bool>& value) { return value ? Json(*value) : Json(); }

bool TooFew(const GroupFigures& figures) {
  // A group ranks only with at least kMinimumRanked reference scores. The count is the kept total,
  // even when the stored reference has been thinned.
  return figures.reference_count < static_cast<int64_t>(kMinimumRanked);
}

}  // namespace

Json ResultAnswer(const StoredResult& r) {
  return {{"id", r.id},
          {"group", r.group_key},
          {"cpu_model", r.cpu_model},
          {"architecture", r.architecture},
          {"online_cpus", r.online_cpus},
          {"hypervisor", Nullable(r.hypervisor)},
          {"threads", r.threads},
          {"per_core", r.per_core},
          {"workload", r.workload},
          {"version", r.version},
          {"compiler", r.compiler},
          {"score", r.score},
          {"run_scores", r.run_scores},
          {"rounds", r.rounds},
          {"health", r.verdict},
          {"reasons", r.reasons},
          {"effective_speed", Nullable(r.effective_speed)},
          {"ran_on", r.ran_on}};
}

Json GroupSummaryJson(const GroupSummary& g) {
  return {{"group", g.key},
          {"cpu_model", g.cpu_model},
          {"architecture", g.architecture},
          {"threads", g.threads},
          {"per_core", g.per_core},
          {"workload", g.workload},
          {"version", g.version},
          {"hypervisor", Nullable(g.hypervisor)},
          {"count", g.count},
          {"median", Nullable(g.median)}};
}

Json GroupAnswer(const GroupSummary& group, const GroupFigures& figures) {
  Json bins = Json::array();
  for (const HistogramBin& bin : figures.histogram) {
    bins.push_back({{"from", bin.from}, {"to", bin.to}, {"count", bin.count}});
  }
  Json answer = GroupSummaryJson(group);
  answer["reference_count"] = figures.reference_count;
  answer["too_few_to_rank"] = TooFew(figures);
  answer["minimum_to_rank"] = kMinimumRanked;
  // Overwrites the summary's "median" with the figures' median, which is null below the ranking
  // minimum.
  answer["median"] = Nullable(figures.median);
  answer["percentiles"] = {{"p5", Nullable(figures.p5)},
                           {"p25", Nullable(figures.p25)},
                           {"p75", Nullable(figures.p75)},
                           {"p95", Nullable(figures.p95)}};
  answer["robust_spread"] = Nullable(figures.spread);
  answer["histogram"] = bins;
  // Reports both kinds of left-out count, the limits actually used and the rule text from
  // outlier_rule.h, so a client can see why scores were dropped.
  answer["left_out"] = {{"disturbed", figures.left_out_disturbed},
                        {"outliers", figures.left_out_outliers},
                        {"low_limit", Nullable(figures.low_limit)},
                        {"high_limit", Nullable(figures.high_limit)},
                        {"rule", kOutlierRule}};
  return answer;
}

Json StandingJson(const GroupSummary& group, const GroupFigures& figures, double score) {
  return {{"group", group.key},
          {"score", score},
          {"percentile", Nullable(StandingOf(figures, score))},
          {"reference_count", figures.reference_count},
          {"too_few_to_rank", TooFew(figures)}};
}
