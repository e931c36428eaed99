// Judging a fleet: the results of many hosts, grouped by what should score
// alike, each host measured against its group's median and the noise its
// runs show, to find the few that are slow. Works on plain values already
// read from their result files; reads and prints nothing.
#pragma once

#include <compare>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rule, as the report and the manual page print it. JudgeFleet applies
// exactly this sentence with the constants below.
inline constexpr std::string_view kFleetRule =
    "In a group of at least 5 hosts of one CPU model, online CPU count, thread count, "
    "workload and version, a host is slow (or fast) when its score, the median of its runs, "
    "lies below (or above) the group's median by more than 3.75 times the larger of the "
    "group's spread (the standard deviation about the median of the scores within "
    "3 x 1.4826 median absolute deviations of it, and at least 1 % of the median) and the "
    "host's own (the standard deviation of its runs over the square root of their count), "
    "and a host whose run was disturbed is inconclusive instead; each core of a per-core "
    "run is judged the same way among the cores of its group.";

// Distances beyond this many spreads are flagged. Chosen by simulation of
// fleets whose runs vary by 3 % and 4.5 % (tests/results/fleet_simulation_test.cpp).
inline constexpr double kFleetSpreads = 3.75;
// Groups with fewer judgeable hosts (or cores) are shown, not judged.
inline constexpr std::size_t kFleetMinGroupSize = 5;
// The robust spread takes the scores within this many scaled median absolute
// deviations of the median.
inline constexpr double kFleetSpreadWindow = 3.0;
// Scales a median absolute deviation to a normal distribution's standard
// deviation.
inline constexpr double kMadToStandardDeviation = 1.4826;
// The group's spread is at least this share of its median, so that a group
// of identical scores does not flag a host for a difference of one round.
inline constexpr double kFleetMinSpreadShare = 0.01;

// What should score alike: hosts are judged only against hosts of the same key.
struct FleetGroupKey {
  std::string cpu_model;
  int online_cpus = 0;
  int threads = 0;
  std::string workload;
  std::string version;  // of zorvandi-bench

  auto operator<=>(const FleetGroupKey&) const = default;
};

// One run's score, and what names the run (such as the scheduler's job id and
// the start time): the same id twice on one host is one run given twice.
struct FleetRun {
  std::string id;
  double score = 0.0;
};

// One core of a per-core run: its number and its score in each run.
struct FleetCoreInput {
  int cpu = 0;
  std::vector<double> runs;
};

// What the judgement needs from one host's results. Several entries of one
// host and group are one host: their runs and cores are joined.
struct FleetHostInput {
  std::string host;  // the host name
  std::string node;  // the scheduler's name for it, if it differs; may be empty
  FleetGroupKey group;
  std::vector<FleetRun> runs;
  bool disturbed = false;             // the run's own health check found it disturbed
  std::vector<FleetCoreInput> cores;  // empty unless the run was per-core
};

enum class FleetVerdict { kNone, kSlow, kFast, kInconclusive };

// "", "slow", "fast", "inconclusive".
std::string_view FleetVerdictName(FleetVerdict verdict);

// One group's statistics over its undisturbed members (hosts, or cores).
struct FleetGroupStats {
  std::size_t members = 0;         // all members shown, disturbed ones included
  std::size_t judged_members = 0;  // those the statistics are taken from
  double median = 0.0;
  double spread = 0.0;     // the robust spread, in score units
  double threshold = 0.0;  // kFleetSpreads times the spread
  bool judged = false;     // at least kFleetMinGroupSize judged members
};

struct FleetGroup {
  FleetGroupKey key;
  FleetGroupStats hosts;
  FleetGroupStats cores;  // members 0 unless some host ran per-core
};

// Where one host, or one core, stands in its group.
struct FleetStanding {
  std::vector<double> runs;
  double score = 0.0;              // the median of the runs
  double own_spread = 0.0;         // standard deviation of the runs over sqrt(runs); 0 for one
  double distance = 0.0;           // score minus the group's median
  double relative_distance = 0.0;  // distance as a share of the group's median
  double limit = 0.0;              // the distance beyond which it is flagged
  bool disturbed = false;          // its run's health check found it disturbed
  FleetVerdict verdict = FleetVerdict::kNone;
};

struct FleetHost {
  std::string host;
  std::string node;
  std::size_t group = 0;  // index into FleetReport::groups
  FleetStanding standing;
};

struct FleetCore {
  std::string host;
  std::string node;
  std::size_t group = 0;
  int cpu = 0;
  FleetStanding standing;
};

// A run given twice for one host.
struct FleetDuplicateRun {
  std::string host;
  std::string id;
};

struct FleetReport {
  std::vector<FleetGroup> groups;  // in key order
  // Worst first: slow, inconclusive, the rest, fast; within each, the
  // furthest below its group's median first.
  std::vector<FleetHost> hosts;
  std::vector<FleetCore> cores;                   // the same order
  std::vector<std::string> missing;               // expected, in the order given, with no result
  std::vector<FleetDuplicateRun> duplicate_runs;  // counted once each

  // Whether some host or core is slow or fast.
  bool AnyFlagged() const;
};

// Judges the hosts by kFleetRule. `expected` names the hosts that should have
// a result (such as the scheduler's node list); a name matches a host by its
// host name, its node name or its host name up to the first dot. Runs with a
// score that is not a positive finite number are left out.
FleetReport JudgeFleet(std::span<const FleetHostInput> hosts,
                       std::span<const std::string> expected = {});
