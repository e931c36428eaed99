// The fleet judgement on small fleets whose answers are worked out by hand.
#include "results/fleet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Two group keys that differ only in the model name. Hosts of different keys are judged apart, and
// group 0 sorts before group 1 by key.
const FleetGroupKey kModelA{"Model A", 8, 8, "zorvandi-round-1", "1.0"};
const FleetGroupKey kModelB{"Model B", 8, 8, "zorvandi-round-1", "1.0"};

// Each run's id is "run" plus its index. Giving the same scores for the same host twice therefore
// repeats the ids run0, run1 and so on, which TheSameRunGivenTwiceCountsOnce relies on.
FleetHostInput Host(std::string name, std::vector<double> runs, FleetGroupKey group = kModelA) {
  FleetHostInput host;
  host.host = std::move(name);
  host.group = std::move(group);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    host.runs.push_back({"run" + std::to_string(r), runs[r]});
  }
  return host;
}

FleetHostInput Disturbed(FleetHostInput host) {
  host.disturbed = true;
  return host;
}

// Keyed by host name, so the comparison does not depend on the report's order, and a host listed
// twice keeps only its last verdict.
std::map<std::string, FleetVerdict> VerdictsByHost(const FleetReport& report) {
  std::map<std::string, FleetVerdict> verdicts;
  for (const FleetHost& host : report.hosts) verdicts[host.host] = host.standing.verdict;
  return verdicts;
}

// When the host is absent the test fails but goes on, returning a default FleetHost held in a
// static, so the caller's reads still land on a valid object.
const FleetHost& FindHost(const FleetReport& report, const std::string& name) {
  for (const FleetHost& host : report.hosts) {
    if (host.host == name) return host;
  }
  ADD_FAILURE() << "no host " << name;
  static const FleetHost none;
  return none;
}

TEST(FleetJudgement, GroupStatisticsAreTheMedianAndTheSpreadOfTheScoresNearIt) {
  // Median 100; absolute deviations 0 0 2 2 4 4 15, their median 2, so the
  // scores within 3 x 1.4826 x 2 = 8.9 of 100 count: the squares of their
  // deviations sum to 40 over 6 scores, a spread of sqrt(40 / 5).
  const std::vector<FleetHostInput> hosts{Host("a", {100}), Host("b", {100}), Host("c", {102}),
                                          Host("d", {98}),  Host("e", {104}), Host("f", {96}),
                                          Host("g", {85})};
  const FleetReport report = JudgeFleet(hosts);
  ASSERT_EQ(report.groups.size(), 1u);
  const FleetGroupStats& stats = report.groups[0].hosts;
  EXPECT_EQ(stats.members, 7u);
  EXPECT_EQ(stats.judged_members, 7u);
  EXPECT_TRUE(stats.judged);
  EXPECT_DOUBLE_EQ(stats.median, 100.0);
  EXPECT_DOUBLE_EQ(stats.spread, std::sqrt(8.0));
  // 3.75 x sqrt(8) is about 10.6, so g, 15 below the median, is slow, at a relative distance of
  // -15 / 100.
  EXPECT_DOUBLE_EQ(stats.threshold, 3.75 * std::sqrt(8.0));
  const FleetHost& slow = FindHost(report, "g");
  EXPECT_EQ(slow.standing.verdict, FleetVerdict::kSlow);
  EXPECT_DOUBLE_EQ(slow.standing.distance, -15.0);
  EXPECT_DOUBLE_EQ(slow.standing.relative_distance, -0.15);
  EXPECT_DOUBLE_EQ(slow.standing.limit, stats.threshold);
  // No host has per-core scores, so the group's core statistics hold no members.
  EXPECT_EQ(report.groups[0].cores.members, 0u);
}

struct VerdictCase {
  const char* name;
  std::vector<FleetHostInput> hosts;
  std::map<std::string, FleetVerdict> verdicts;  // every other host's is none
  std::vector<bool> judged;                      // of each group, in key order
};

class FleetVerdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P(FleetVerdicts, EachHostGetsItsVerdict) {
  const VerdictCase& c = GetParam();
  const FleetReport report = JudgeFleet(c.hosts);
  // Every input host starts as kNone and the listed verdicts overwrite it, so a host the report
  // drops, or any unexpected flag, makes the maps differ.
  std::map<std::string, FleetVerdict> expected;
  for (const FleetHostInput& host : c.hosts) expected[host.host] = FleetVerdict::kNone;
  for (const auto& [host, verdict] : c.verdicts) expected[host] = verdict;
  EXPECT_EQ(VerdictsByHost(report), expected);
  ASSERT_EQ(report.groups.size(), c.judged.size());
  for (std::size_t g = 0; g < c.judged.size(); ++g) {
    EXPECT_EQ(report.groups[g].hosts.judged, c.judged[g]) << "group " << g;
  }
}

constexpr FleetVerdict kNone = FleetVerdict::kNone;
constexpr FleetVerdict kSlow = FleetVerdict::kSlow;
constexpr FleetVerdict kFast = FleetVerdict::kFast;
constexpr FleetVerdict kInconclusive = FleetVerdict::kInconclusive;

// FastHost worked through: the scores 98 to 102 and 130 have median 100; their absolute deviations
// have median 1, so scores within 3 x 1.4826 = 4.45 count. The six left have squared deviations
// summing to 10, a spread of sqrt(10 / 5) = sqrt(2) and a threshold of 5.3, and 130 lies 30 above.
// Four hosts are fewer than the five a group needs, so even 60 against 100 is not flagged.
INSTANTIATE_TEST_SUITE_P(
    SmallFleets, FleetVerdicts,
    testing::Values(
        VerdictCase{"FourHostsAreShownNotJudged",
                    {Host("a", {100}), Host("b", {100}), Host("c", {101}), Host("d", {60})},
                    {},
                    {false}},
        VerdictCase{"FastHost",
                    {Host("a", {100}), Host("b", {100}), Host("c", {101}), Host("d", {99}),
                     Host("e", {98}), Host("f", {102}), Host("g", {130})},
                    {{"g", kFast}},
                    {true}},
        VerdictCase{"DisturbedHostIsInconclusiveNeverSlow",
                    {Host("a", {100}), Host("b", {101}), Host("c", {99}), Host("d", {100}),
                     Host("e", {102}), Disturbed(Host("f", {60}))},
                    {{"f", kInconclusive}},
                    {true}},
        VerdictCase{"DisturbedHostDoesNotCountTowardsTheFiveNeeded",
                    {Host("a", {100}), Host("b", {101}), Host("c", {99}), Host("d", {60}),
                     Disturbed(Host("e", {100}))},
                    {{"e", kInconclusive}},
                    {false}},
        // The spread of identical scores is 0; the floor of 1 % of the median
        // makes the threshold 3.75.
        VerdictCase{"IdenticalScoresFlagNothingWithinTheFloor",
                    {Host("a", {100}), Host("b", {100}), Host("c", {100}), Host("d", {100}),
                     Host("e", {100}), Host("f", {100}), Host("g", {97}), Host("h", {96})},
                    {{"h", kSlow}},
                    {true}},
        // The group's threshold is 3.75 x sqrt(2) = 5.3; the noisy host's
        // runs 70 88 112 have a standard deviation of sqrt(444), 12.2 over
        // sqrt(3), so its own limit is 45.6: 12 below the median is noise.
        VerdictCase{"ScatteredRunsWidenTheirHostsLimit",
                    {Host("a", {100}), Host("b", {101}), Host("c", {99}), Host("d", {100}),
                     Host("e", {102}), Host("f", {98}), Host("noisy", {70, 88, 112})},
                    {},
                    {true}},
        VerdictCase{"SteadyRunsKeepTheGroupsLimit",
                    {Host("a", {100}), Host("b", {101}), Host("c", {99}), Host("d", {100}),
                     Host("e", {102}), Host("f", {98}), Host("steady", {88.5, 88, 87.5})},
                    {{"steady", kSlow}},
                    {true}},
        // 80 is slow among hosts of model A and usual among those of model B;
        // model B's four hosts are not judged.
        VerdictCase{
            "EachGroupHasItsOwnMedian",
            {Host("a1", {100}), Host("a2", {101}), Host("a3", {99}), Host("a4", {100}),
             Host("a5", {102}), Host("a-slow", {80}), Host("b1", {80, 81}, kModelB),
             Host("b2", {79}, kModelB), Host("b3", {81}, kModelB), Host("b4", {50}, kModelB)},
            {{"a-slow", kSlow}},
            {true, false}}),
    [](const testing::TestParamInfo<VerdictCase>& param) { return param.param.name; });

// The expected order is ascending score, from 70 to 130. The disturbed host at 90 falls among the
// slow ones, and a and d, both 100, stay in their input order.
TEST(FleetJudgement, ListsHostsWorstFirst) {
  const std::vector<FleetHostInput> hosts{Host("fast", {130}),  Host("a", {100}),
                                          Host("b", {101}),     Host("c", {99}),
                                          Host("d", {100}),     Host("e", {102}),
                                          Host("f", {98}),      Host("slow15", {85}),
                                          Host("slow30", {70}), Disturbed(Host("disturbed", {90}))};
  const FleetReport report = JudgeFleet(hosts);
  std::vector<std::string> order;
  for (const FleetHost& host : report.hosts) order.push_back(host.host);
  EXPECT_EQ(order, (std::vector<std::string>{"slow30", "slow15", "disturbed", "f", "c", "a", "d",
                                             "b", "e", "fast"}));
  EXPECT_TRUE(report.AnyFlagged());
}

// Two hosts are fewer than the five a group needs, so 50 against 100 raises no flag.
TEST(FleetJudgement, AnUnjudgedGroupFlagsNothing) {
  const std::vector<FleetHostInput> hosts{Host("a", {100}), Host("b", {50})};
  EXPECT_FALSE(JudgeFleet(hosts).AnyFlagged());
}

// Both inputs carry host n1 and run id run0, so the run is kept once and the second copy is
// reported as a duplicate.
TEST(FleetJudgement, TheSameRunGivenTwiceCountsOnce) {
  const std::vector<FleetHostInput> hosts{Host("n1", {100}), Host("n1", {100})};
  const FleetReport report = JudgeFleet(hosts);
  ASSERT_EQ(report.hosts.size(), 1u);
  EXPECT_EQ(report.hosts[0].standing.runs, std::vector<double>{100});
  ASSERT_EQ(report.duplicate_runs.size(), 1u);
  EXPECT_EQ(report.duplicate_runs[0].host, "n1");
  EXPECT_EQ(report.duplicate_runs[0].id, "run0");
}

// The second n1 result has its own run id, so its run joins the first's. The third n1 is of model
// B and stays a separate host. The joined host takes the node given by the second input.
TEST(FleetJudgement, RunsOfOneHostInSeveralResultsAreJoined) {
  FleetHostInput second = Host("n1", {110});
  second.runs[0].id = "job 2";
  second.node = "slurm-n1";
  const std::vector<FleetHostInput> hosts{Host("n1", {100}), second, Host("n1", {90}, kModelB)};
  const FleetReport report = JudgeFleet(hosts);
  EXPECT_TRUE(report.duplicate_runs.empty());
  ASSERT_EQ(report.hosts.size(), 2u);  // one per group
  // Report order is worst first, so the model A host is found by its group index rather than by
  // its place.
  const FleetHost& joined = report.hosts[0].group == 0 ? report.hosts[0] : report.hosts[1];
  EXPECT_EQ(joined.node, "slurm-n1");
  EXPECT_EQ(joined.standing.runs, (std::vector<double>{100, 110}));
  EXPECT_DOUBLE_EQ(joined.standing.score, 105.0);
  // The standard deviation of 100 and 110 is sqrt(50), over sqrt(2): 5.
  EXPECT_DOUBLE_EQ(joined.standing.own_spread, 5.0);
}

// Expected names are matched loosely: n1 matches n1.cluster.example, c3.cluster.example matches
// host c3, and slurm-gpu7 matches the gpu7 host through its node. The host whose only run scored 0
// is left out of the report and listed as missing.
TEST(FleetJudgement, ExpectedHostsWithoutAResultAreMissing) {
  FleetHostInput by_domain = Host("n1.cluster.example", {100});
  FleetHostInput by_node = Host("gpu7", {100});
  by_node.node = "slurm-gpu7";
  const std::vector<FleetHostInput> hosts{by_domain, by_node, Host("c3", {100}),
                                          Host("failed", {0.0})};
  const std::vector<std::string> expected{"n1", "slurm-gpu7", "c3.cluster.example",
                                          "n9", "failed",     "n10"};
  const FleetReport report = JudgeFleet(hosts, expected);
  EXPECT_EQ(report.missing, (std::vector<std::string>{"n9", "failed", "n10"}));
  EXPECT_EQ(report.hosts.size(), 3u);
}

// node1's eight cores have median 100, with core 5 at 80, and node2 adds two cores, making ten.
// Two hosts are too few to be judged, but ten cores are; core 5 of node1 is the only slow one, and
// it is listed first.
TEST(FleetJudgement, JudgesEachCoreAmongTheCoresOfItsGroup) {
  FleetHostInput node = Host("node1", {800});
  const std::vector<double> core_scores{100, 101, 99, 100, 102, 80, 98, 100};
  for (int cpu = 0; cpu < 8; ++cpu) node.cores.push_back({cpu, {core_scores[cpu]}});
  FleetHostInput other = Host("node2", {790});
  other.cores.push_back({0, {100}});
  other.cores.push_back({1, {101}});
  const std::vector<FleetHostInput> hosts{node, other};
  const FleetReport report = JudgeFleet(hosts);
  ASSERT_EQ(report.groups.size(), 1u);
  EXPECT_FALSE(report.groups[0].hosts.judged);
  EXPECT_TRUE(report.groups[0].cores.judged);
  EXPECT_EQ(report.groups[0].cores.members, 10u);
  EXPECT_DOUBLE_EQ(report.groups[0].cores.median, 100.0);
  ASSERT_EQ(report.cores.size(), 10u);
  EXPECT_EQ(report.cores[0].host, "node1");
  EXPECT_EQ(report.cores[0].cpu, 5);
  EXPECT_EQ(report.cores[0].standing.verdict, FleetVerdict::kSlow);
  for (std::size_t i = 1; i < report.cores.size(); ++i) {
    EXPECT_EQ(report.cores[i].standing.verdict, FleetVerdict::kNone) << i;
  }
  EXPECT_TRUE(report.AnyFlagged());
}

// The none verdict has an empty name.
TEST(FleetJudgement, VerdictNames) {
  const std::map<FleetVerdict, std::string_view> names{
      {kNone, ""}, {kSlow, "slow"}, {kFast, "fast"}, {kInconclusive, "inconclusive"}};
  for (const auto& [verdict, name] : names) EXPECT_EQ(FleetVerdictName(verdict), name);
}

// The rule's text must state the same constants that the code exports, so that the two cannot
// drift apart unnoticed.
TEST(FleetJudgement, TheRuleStatesItsConstants) {
  EXPECT_NE(kFleetRule.find("3.75 times"), std::string_view::npos);
  EXPECT_NE(kFleetRule.find("at least 5 hosts"), std::string_view::npos);
  EXPECT_NE(kFleetRule.find("1.4826"), std::string_view::npos);
  EXPECT_NE(kFleetRule.find("1 % of the median"), std::string_view::npos);
  EXPECT_EQ(kFleetSpreads, 3.75);
  EXPECT_EQ(kFleetMinGroupSize, 5u);
  EXPECT_EQ(kFleetMinSpreadShare, 0.01);
}

}  // namespace
