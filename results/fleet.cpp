/*
 * Judges a fleet in passes driven by JudgeFleet. JoinHosts merges the entries of one host and
 * group key, dropping repeated run ids and unusable scores. MeasureStanding turns each host's and
 * each core's runs into a median and a standard error. JudgeGroups takes robust statistics per
 * group from undisturbed members and gives each member a verdict; SortWorstFirst then orders hosts
 * and cores, and MissingHosts checks the expected names. Groups, built in key order, are shared
 * through the index each host and core carries.
 */
#include "results/fleet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "measure/statistics.h"

std::string_view FleetVerdictName(FleetVerdict verdict) {
  switch (verdict) {
    case FleetVerdict::kSlow:
      return "slow";
    case FleetVerdict::kFast:
      return "fast";
    case FleetVerdict::kInconclusive:
      return "inconclusive";
    case FleetVerdict::kNone:
      break;
  }
  return "";
}

// Only slow and fast count; inconclusive members do not make a report flagged.
bool FleetReport::AnyFlagged() const {
  const auto flagged = [](const FleetStanding& standing) {
    return standing.verdict == FleetVerdict::kSlow || standing.verdict == FleetVerdict::kFast;
  };
  return std::any_of(hosts.begin(), hosts.end(),
                     [&](const FleetHost& host) { return flagged(host.standing); }) ||
         std::any_of(cores.begin(), cores.end(),
                     [&](const FleetCore& core) { return flagged(core.standing); });
}

namespace {

// One host's entries joined: its runs once each, and each core's runs.
struct JoinedHost {
  std::string host;
  std::string node;
  FleetGroupKey group;
  std::vector<double> runs;
  std::set<std::string> run_ids;
  bool disturbed = false;
  std::map<int, std::vector<double>> cores;
};

bool UsableScore(double score) { return std::isfinite(score) && score > 0.0; }

void AppendUsable(std::vector<double>& to, std::span<const double> scores) {
  for (const double score : scores) {
    if (UsableScore(score)) to.push_back(score);
  }
}

std::vector<JoinedHost> JoinHosts(std::span<const FleetHostInput> inputs,
                                  std::vector<FleetDuplicateRun>& duplicates) {
  std::vector<JoinedHost> joined;
  std::map<std::pair<FleetGroupKey, std::string>, std::size_t> index;
  for (const FleetHostInput& input : inputs) {
    // Keyed by group key and host name, so one host under two keys stays two hosts, and joined
    // keeps first-seen order.
    const auto [at, added] = index.try_emplace({input.group, input.host}, joined.size());
    if (added) {
      joined.emplace_back();
      joined.back().host = input.host;
      joined.back().group = input.group;
    }
    JoinedHost& host = joined[at->second];
    if (host.node.empty()) host.node = input.node;
    // One disturbed entry marks the whole joined host disturbed.
    host.disturbed = host.disturbed || input.disturbed;
    for (const FleetRun& run : input.runs) {
      // A run without an id cannot be told from another; each one counts.
      if (!run.id.empty() && !host.run_ids.insert(run.id).second) {
        // The id is recorded before the score is checked, so a repeat of a run with an unusable
        // score is still reported as a duplicate.
        duplicates.push_back({input.host, run.id});
        continue;
      }
      if (UsableScore(run.score)) host.runs.push_back(run.score);
    }
    // Core scores are appended from every entry by CPU number, with no id check.
    for (const FleetCoreInput& core : input.cores) AppendUsable(host.cores[core.cpu], core.runs);
  }
  return joined;
}

// own_spread is the standard error of the mean: for runs 10 and 12 the mean is 11, the sample
// deviation sqrt(2 / 1) = 1.414, and over sqrt(2) that gives 1.0. With one run it stays 0.
FleetStanding MeasureStanding(std::vector<double> runs, bool disturbed) {
  FleetStanding standing;
  standing.score = Median(runs);
  standing.disturbed = disturbed;
  const std::size_t count = runs.size();
  if (count > 1) {
    double mean = 0.0;
    for (const double run : runs) mean += run;
    mean /= static_cast<double>(count);
    double squares = 0.0;
    for (const double run : runs) squares += (run - mean) * (run - mean);
    standing.own_spread =
        std::sqrt(squares / static_cast<double>(count - 1)) / std::sqrt(static_cast<double>(count));
  }
  standing.runs = std::move(runs);
  return standing;
}

// The group's median and robust spread from its undisturbed members: the
// standard deviation about the median of the scores near it, so that a slow
// host widens neither, and the median absolute deviation only chooses which
// scores are near (on its own it varies too much from fleet to fleet to
// measure the noise of 20 hosts).
FleetGroupStats GroupStats(std::span<FleetStanding* const> members) {
  FleetGroupStats stats;
  stats.members = members.size();
  std::vector<double> scores;
  for (const FleetStanding* member : members) {
    if (!member->disturbed) scores.push_back(member->score);
  }
  stats.judged_members = scores.size();
  // With no undisturbed member, median, spread and threshold stay 0 and judged stays false.
  if (scores.empty()) return stats;
  stats.median = Median(scores);
  std::vector<double> deviations;
  for (const double score : scores) deviations.push_back(std::abs(score - stats.median));
  // Example: scores 100, 101, 99, 102 and 80 have median 100, deviations 0, 1, 1, 2, 20 with
  // median 1, so the window is 3 x 1.4826 = 4.45; the four near scores give spread sqrt(6 / 3) =
  // 1.41, and 80 is left out.
  const double window = kFleetSpreadWindow * kMadToStandardDeviation * Median(deviations);
  double squares = 0.0;
  std::size_t near = 0;
  for (const double deviation : deviations) {
    if (deviation > window) continue;
    squares += deviation * deviation;
    ++near;
  }
  const double spread = near > 1 ? std::sqrt(squares / static_cast<double>(near - 1)) : 0.0;
  // With all scores equal the window is 0, only zero deviations count and the spread is 0, so the
  // floor of 1 % of the median decides.
  stats.spread = std::max(spread, kFleetMinSpreadShare * stats.median);
  stats.threshold = kFleetSpreads * stats.spread;
  // Judged counts undisturbed members only, so disturbed hosts can leave a group too small to
  // judge.
  stats.judged = stats.judged_members >= kFleetMinGroupSize;
  return stats;
}

void Judge(FleetStanding& member, const FleetGroupStats& stats) {
  member.distance = member.score - stats.median;
  // A group with no judged members has median 0; the relative distance then stays 0 instead of
  // dividing by it.
  member.relative_distance = stats.median > 0.0 ? member.distance / stats.median : 0.0;
  // In the example, 80 lies 20 below and the limit is 3.75 x 1.41 = 5.3, so it is slow; noisy runs
  // of its own widen a member's limit.
  member.limit = kFleetSpreads * std::max(stats.spread, member.own_spread);
  // Disturbed is tested first, so a disturbed member is inconclusive even in a group too small to
  // judge.
  if (member.disturbed) {
    member.verdict = FleetVerdict::kInconclusive;
  } else if (!stats.judged) {
    member.verdict = FleetVerdict::kNone;
  } else if (member.distance < -member.limit) {
    member.verdict = FleetVerdict::kSlow;
  } else if (member.distance > member.limit) {
    member.verdict = FleetVerdict::kFast;
  } else {
    member.verdict = FleetVerdict::kNone;
  }
}

// Judges the members of each group against their group; `stats` of group g
// goes to (groups[g].*field).
template <typename Member>
void JudgeGroups(std::vector<Member>& members, std::vector<FleetGroup>& groups,
                 FleetGroupStats FleetGroup::*field) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<FleetStanding*> in_group;
    for (Member& member : members) {
      if (member.group == g) in_group.push_back(&member.standing);
    }
    const FleetGroupStats stats = GroupStats(in_group);
    for (FleetStanding* member : in_group) Judge(*member, stats);
    // The pointer to member picks whether the stats land in the group's hosts or its cores.
    groups[g].*field = stats;
  }
}

int VerdictRank(FleetVerdict verdict) {
  switch (verdict) {
    case FleetVerdict::kSlow:
      return 0;
    case FleetVerdict::kInconclusive:
      return 1;
    case FleetVerdict::kNone:
      return 2;
    case FleetVerdict::kFast:
      return 3;
  }
  return 2;
}

template <typename Member>
void SortWorstFirst(std::vector<Member>& members, auto tie) {
  // Ties on rank are broken by relative distance, most negative first, then by the tie key; the
  // stable sort keeps input order for full ties.
  std::stable_sort(members.begin(), members.end(), [&](const Member& a, const Member& b) {
    return std::tuple(VerdictRank(a.standing.verdict), a.standing.relative_distance, tie(a)) <
           std::tuple(VerdictRank(b.standing.verdict), b.standing.relative_distance, tie(b));
  });
}

// A name without a dot comes back whole, since find gives npos.
std::string_view ShortName(std::string_view name) { return name.substr(0, name.find('.')); }

// Only hosts in the report are matched, so a host whose every run failed is listed as missing.
std::vector<std::string> MissingHosts(std::span<const std::string> expected,
                                      std::span<const FleetHost> hosts) {
  std::vector<std::string> missing;
  for (const std::string& name : expected) {
    const bool found = std::any_of(hosts.begin(), hosts.end(), [&](const FleetHost& host) {
      return name == host.host || name == host.node || ShortName(name) == ShortName(host.host) ||
             (!host.node.empty() && ShortName(name) == ShortName(host.node));
    });
    if (!found) missing.push_back(name);
  }
  return missing;
}

}  // namespace

FleetReport JudgeFleet(std::span<const FleetHostInput> inputs,
                       std::span<const std::string> expected) {
  FleetReport report;
  std::vector<JoinedHost> joined = JoinHosts(inputs, report.duplicate_runs);

  std::map<FleetGroupKey, std::size_t> group_of;
  for (const JoinedHost& host : joined) {
    // Only keys of hosts with a usable run get a group; the map makes the indices follow key
    // order.
    if (!host.runs.empty()) group_of.try_emplace(host.group, 0);
  }
  for (auto& [key, index] : group_of) {
    index = report.groups.size();
    report.groups.emplace_back();
    report.groups.back().key = key;
  }

  for (JoinedHost& host : joined) {
    // A host whose every run failed has no score: it counts as missing.
    if (host.runs.empty()) continue;
    // at cannot fail: only hosts with runs get here, and their keys were all entered above. A host
    // with core scores but no usable host run is dropped with its cores.
    const std::size_t group = group_of.at(host.group);
    report.hosts.push_back(
        {host.host, host.node, group, MeasureStanding(std::move(host.runs), host.disturbed)});
    for (auto& [cpu, runs] : host.cores) {
      if (runs.empty()) continue;
      report.cores.push_back(
          {host.host, host.node, group, cpu, MeasureStanding(std::move(runs), host.disturbed)});
    }
  }

  // Judging comes before sorting because the sort reads verdicts and relative distances.
  JudgeGroups(report.hosts, report.groups, &FleetGroup::hosts);
  JudgeGroups(report.cores, report.groups, &FleetGroup::cores);
  SortWorstFirst(report.hosts, [](const FleetHost& host) { return std::tie(host.host); });
  SortWorstFirst(report.cores, [](const FleetCore& core) { return std::tie(core.host, core.cpu); });
  report.missing = MissingHosts(expected, report.hosts);
  return report;
}
