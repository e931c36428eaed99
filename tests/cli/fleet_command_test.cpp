// `zorvandi-bench fleet` over folders of made-up result files: the rows worst
// first with their verdicts, the groups, the cores of per-core runs, the
// hosts expected but missing, the JSON, the exit statuses, and bad input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "fleet_results.h"
#include "results/fleet.h"
#include "schema_check.h"

namespace {

// Run scores of an ordinary host: 1000 times `speed`, each run within about
// 2 % of it, a different pattern for each host, so that the group has a
// spread to measure.
std::vector<double> Runs(int host, double speed = 1.0, int count = 3) {
  // sin stays within -1 to 1, so each run lies within 2 % of 1000 × speed; host 0's first run,
  // sin(0), is exactly 1000 × speed, and the phase 2.1 × host + 1.3 × run gives each host its own
  // pattern.
  std::vector<double> runs;
  for (int run = 0; run < count; ++run) {
    runs.push_back(1000.0 * speed * (1.0 + 0.02 * std::sin(2.1 * host + 1.3 * run)));
  }
  return runs;
}

// Zero-padding below 10 keeps the names the same length, so node05 sorts before node10 as a
// string.
std::string Name(int host) {
  return host < 10 ? "node0" + std::to_string(host) : "node" + std::to_string(host);
}

// `count` ordinary hosts node00, node01, ...
std::vector<MadeUpHost> Fleet(int count) {
  std::vector<MadeUpHost> hosts;
  for (int host = 0; host < count; ++host) hosts.push_back(Host(Name(host), Runs(host)));
  return hosts;
}

// Takes and returns the list by value so that it can wrap ::Fleet(n) inside a test-case list; the
// chosen host keeps its own sin pattern, only scaled by `speed`.
std::vector<MadeUpHost> With(std::vector<MadeUpHost> hosts, int host, double speed,
                             std::string health = "clean") {
  hosts[host].runs = Runs(host, speed);
  hosts[host].health = std::move(health);
  return hosts;
}

// Per-core hosts with 4 CPUs each; host `slow_host`'s CPU `slow_cpu` runs at
// `speed`.
std::vector<MadeUpHost> PerCoreFleet(int count, int slow_host, int slow_cpu, double speed) {
  std::vector<MadeUpHost> hosts;
  for (int host = 0; host < count; ++host) {
    // The runs stay empty, so MadeUpResultJson builds the run list from the cores alone.
    MadeUpHost made = Host(Name(host), {});
    for (int cpu = 0; cpu < 4; ++cpu) {
      const double core_speed = host == slow_host && cpu == slow_cpu ? speed : 1.0;
      // The index 4 × host + cpu gives each core its own pattern; dividing by 16 puts a core near
      // 62.5, a sixteenth of an ordinary 16-thread host, with two runs each.
      made.cores.push_back({cpu, Runs(4 * host + cpu, core_speed / 16.0, 2)});
    }
    hosts.push_back(made);
  }
  return hosts;
}

// The table's rows under the header whose first words are `header`, as
// lists of words, up to the next empty line.
std::vector<std::vector<std::string>> Rows(const std::string& out,
                                           const std::vector<std::string>& header) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  bool in_table = false;
  while (std::getline(lines, line)) {
    // The empty line ends the table only once the header has been seen; blank lines before it are
    // skipped.
    if (in_table && line.empty()) break;
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    // The row is pushed before in_table is set, so the header row itself is not returned.
    if (in_table) rows.push_back(row);
    // Only the leading words must match, so a header with further columns still opens the table;
    // if no header is found, the result is empty.
    if (row.size() >= header.size() && std::equal(header.begin(), header.end(), row.begin())) {
      in_table = true;
    }
  }
  return rows;
}

// The two headers differ in their third word, which tells the host table from the per-core table.
const std::vector<std::string> kHostsHeader = {"host", "node", "group"};
const std::vector<std::string> kCoresHeader = {"host", "node", "cpu"};

std::string Unwrapped(std::string text) {
  // Turning newlines into spaces lets the rule be found as one string even if the report breaks it
  // across lines.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

class FleetCommandTest : public CommandFixture {
 protected:
  // Writes each host's result to <folder>/results/<name>.json.
  std::string WriteResults(const std::vector<MadeUpHost>& hosts) {
    std::filesystem::create_directories(folder_ / "results");
    for (const MadeUpHost& host : hosts) {
      Write("results/" + host.name + ".json", MadeUpResultJson(host));
    }
    // The returned path is passed to the command as its argument.
    return (folder_ / "results").string();
  }

  // This member hides the free Fleet(int), which is why the test code calls that one as ::Fleet.
  Outcome Fleet(std::vector<std::string> args) {
    args.insert(args.begin(), "fleet");
    return Run(args, Environment());
  }
};

struct FleetCase {
  const char* name;
  std::vector<MadeUpHost> hosts;
  std::vector<std::string> options;
  int status;
  // The first row's host and verdict ("-" for none), and the last row's.
  std::string first_host, first_verdict, last_host, last_verdict;
  std::vector<std::string> lines;  // lines the report holds
};

class FleetReports : public FleetCommandTest, public ::testing::WithParamInterface<FleetCase> {};

TEST_P(FleetReports, ListWorstFirstWithVerdictsAndTheRule) {
  const FleetCase& param = GetParam();
  std::vector<std::string> args = param.options;
  // The folder goes after the options.
  args.push_back(WriteResults(param.hosts));
  const Outcome outcome = Fleet(args);
  // Even a nonzero status, such as kExitSlower, must leave standard error empty.
  EXPECT_EQ(outcome.status, param.status) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const auto rows = Rows(outcome.out, kHostsHeader);
  ASSERT_FALSE(rows.empty()) << outcome.out;
  // Rows come worst first, so the first row is the slowest host and the last the fastest; "-" is
  // the verdict of an unflagged host.
  EXPECT_EQ(rows.front().front(), param.first_host) << outcome.out;
  EXPECT_EQ(rows.front().back(), param.first_verdict) << outcome.out;
  EXPECT_EQ(rows.back().front(), param.last_host) << outcome.out;
  EXPECT_EQ(rows.back().back(), param.last_verdict) << outcome.out;
  for (const std::string& line : param.lines) {
    // Prefixing a newline and requiring one after makes each expected text match a whole line, the
    // report's first line included.
    EXPECT_NE(("\n" + outcome.out).find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                                << outcome.out;
  }
  EXPECT_NE(Unwrapped(outcome.out).find("rule: " + std::string(kFleetRule)), std::string::npos)
      << outcome.out;
}

std::vector<MadeUpHost> TwoModels() {
  // Eight ordinary hosts plus three at half speed with another CPU model; grouped by model, the
  // slow three are not judged against the fast eight, and three hosts are too few to be judged on
  // their own.
  std::vector<MadeUpHost> hosts = ::Fleet(8);
  for (int host = 8; host < 11; ++host) {
    hosts.push_back(Host(Name(host), Runs(host, 0.5)));
    hosts.back().cpu_model = "Intel Xeon Gold 6338";
  }
  return hosts;
}

std::vector<MadeUpHost> OnSlurm(std::vector<MadeUpHost> hosts) {
  for (MadeUpHost& host : hosts) {
    // The short name becomes the node and the host name gets a domain, so --expect is checked
    // against either form: node00 and node05.cluster.example are found, while node06 and node09
    // are not.
    host.node = host.name;
    host.name += ".cluster.example";
  }
  return hosts;
}

// Only a flag turns the status to kExitSlower, for a fast host as well as a slow one; a disturbed
// host is inconclusive rather than slow, and with fewer than five hosts in a group even a
// half-speed host goes unflagged.
INSTANTIATE_TEST_SUITE_P(
    Fleets, FleetReports,
    ::testing::Values(
        FleetCase{"TwentyAlikeFlagNothing",
                  ::Fleet(20),
                  {},
                  0,
                  "node02",
                  "-",
                  "node00",
                  "-",
                  {"fleet: 20 hosts from 20 results in 1 group, 0 flagged"}},
        FleetCase{"OneHostFifteenPercentSlowIsFlagged",
                  With(::Fleet(20), 7, 0.85),
                  {},
                  kExitSlower,
                  "node07",
                  "slow",
                  "node00",
                  "-",
                  {"fleet: 20 hosts from 20 results in 1 group, 1 flagged"}},
        FleetCase{"FastHostIsFlaggedAndListedLast",
                  With(::Fleet(12), 3, 1.2),
                  {},
                  kExitSlower,
                  "node02",
                  "-",
                  "node03",
                  "fast",
                  {}},
        FleetCase{"DisturbedSlowHostIsInconclusive",
                  With(::Fleet(12), 5, 0.8, "disturbed"),
                  {},
                  0,
                  "node05",
                  "inconclusive",
                  "node00",
                  "-",
                  {}},
        FleetCase{"FourHostsAreTooSmallToJudge",
                  With(::Fleet(4), 2, 0.5),
                  {},
                  0,
                  "node02",
                  "-",
                  "node00",
                  "-",
                  {"  4 hosts: too small to judge (4 hosts, at least 5 needed)"}},
        FleetCase{"EachModelIsItsOwnGroup",
                  TwoModels(),
                  {},
                  0,
                  "node02",
                  "-",
                  "node00",
                  "-",
                  {"group 1: AMD EPYC 7B13, 16 CPUs, 16 threads, workload zorvandi-round/1, "
                   "version 0.1.0",
                   "group 2: Intel Xeon Gold 6338, 16 CPUs, 16 threads, workload "
                   "zorvandi-round/1, version 0.1.0",
                   "  3 hosts: too small to judge (3 hosts, at least 5 needed)"}},
        FleetCase{"ExpectedHostsWithoutAResultAreMissing",
                  OnSlurm(::Fleet(6)),
                  {"--expect", "node00", "--expect=node05.cluster.example", "--expect", "node06",
                   "--expect", "node09"},
                  0,
                  "node02.cluster.example",
                  "-",
                  "node00.cluster.example",
                  "-",
                  {"missing (expected, but no result): node06 node09"}}),
    [](const ::testing::TestParamInfo<FleetCase>& test) { return std::string(test.param.name); });

TEST_F(FleetCommandTest, JudgesEachCoreOfPerCoreResults) {
  // Six hosts of four CPUs give 24 core rows; host 2's CPU 3 at 0.8 is the slowest core and comes
  // first.
  const Outcome outcome = Fleet({WriteResults(PerCoreFleet(6, 2, 3, 0.8))});
  EXPECT_EQ(outcome.status, kExitSlower) << outcome.out << outcome.err;
  const auto cores = Rows(outcome.out, kCoresHeader);
  ASSERT_EQ(cores.size(), 24U) << outcome.out;
  // host, node, cpu, score, runs, spread and distance (each with "%"), verdict.
  ASSERT_EQ(cores.front().size(), 10U) << outcome.out;
  EXPECT_EQ(cores.front()[0], "node02");
  EXPECT_EQ(cores.front()[2], "3");
  // The runs column holds the two runs each core was given.
  EXPECT_EQ(cores.front()[4], "2");
  EXPECT_EQ(cores.front()[9], "slow");
  for (std::size_t row = 1; row < cores.size(); ++row)
    EXPECT_EQ(cores[row].back(), "-") << outcome.out;
  // The host's own score is the median over its CPUs: one slow CPU of four
  // does not make the host slow.
  for (const auto& host : Rows(outcome.out, kHostsHeader)) EXPECT_EQ(host.back(), "-");
  EXPECT_NE(outcome.out.find("\n  cores: 24 cores, median "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find(", 0 hosts and 1 core flagged\n"), std::string::npos) << outcome.out;
}

TEST_F(FleetCommandTest, JsonFollowsItsSchemaAndHoldsTheVerdicts) {
  std::vector<MadeUpHost> hosts = With(::Fleet(10), 4, 0.8);
  for (MadeUpHost& host : PerCoreFleet(5, 0, 1, 0.7)) {
    // The prefix keeps these hosts apart from node00 to node04 of the ordinary fleet; with the
    // same name and start time, their runs would count as one run given twice.
    host.name = "core-" + host.name;
    hosts.push_back(host);
  }
  // Ten ordinary hosts plus five per-core hosts make the 15 results; node11 is expected, but no
  // result has that name.
  const Outcome outcome = Fleet({"--json", "--expect", "node11", WriteResults(hosts)});
  EXPECT_EQ(outcome.status, kExitSlower) << outcome.err;
  EXPECT_EQ(SchemaErrors(outcome.out, ZORVANDI_FLEET_SCHEMA), "");
  const nlohmann::json json = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(json["rule"], std::string(kFleetRule));
  EXPECT_EQ(json["results"], 15);
  EXPECT_EQ(json["flagged"], true);
  ASSERT_EQ(json["groups"].size(), 2U);  // 16 threads, and the per-core runs' 1
  EXPECT_EQ(json["hosts"][0]["host"], "node04");
  EXPECT_EQ(json["hosts"][0]["verdict"], "slow");
  // In JSON, an unflagged host's verdict is null, not the "-" of the text table.
  EXPECT_EQ(json["hosts"][1]["verdict"], nullptr);
  EXPECT_EQ(json["cores"][0]["host"], "core-node00");
  EXPECT_EQ(json["cores"][0]["cpu"], 1);
  EXPECT_EQ(json["cores"][0]["verdict"], "slow");
  EXPECT_EQ(json["missing"], nlohmann::json::array({"node11"}));
}

TEST_F(FleetCommandTest, FoldersStandForTheirVisibleJsonFiles) {
  const std::string folder = WriteResults(::Fleet(5));
  // Beside the five results sit hidden files, a .tmp, an .err and a .nodes file; exactly five rows
  // and an empty standard error show that only the visible *.json files were read.
  Write("results/.node09.20261213T050000Z.1.abc.json.tmp", "{\"program\": \"zorv");
  Write("results/.hidden.json", "not a result");
  Write("results/node07.4711.err", "zorvandi-bench: cannot start the round threads");
  Write("results/zorvandi-fleet-4711.nodes", "node00\n");
  const Outcome outcome = Fleet({folder});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(Rows(outcome.out, kHostsHeader).size(), 5U) << outcome.out;
}

TEST_F(FleetCommandTest, ReadsFilesAndSavedRunsBesideFolders) {
  const std::string folder = WriteResults(::Fleet(4));
  // A result without a host is named after its file.
  MadeUpHost unnamed = Host("", Runs(9));
  const std::string file = Write("lab-pc.json", MadeUpResultJson(unnamed));
  // The saved run is written as one line in the history file, which @last refers to.
  std::filesystem::create_directories(HistoryPath().parent_path());
  nlohmann::json saved = nlohmann::json::parse(MadeUpResultJson(Host("saved-host", Runs(11))));
  saved["saved_at"] = "2026-12-13T06:00:00Z";
  std::ofstream(HistoryPath()) << saved.dump() << "\n";
  const Outcome outcome = Fleet({folder, file, "@last"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> names;
  // Rows come worst first, not by name, so the names are sorted before comparing.
  for (const auto& row : Rows(outcome.out, kHostsHeader)) names.push_back(row.front());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"lab-pc", "node00", "node01", "node02", "node03",
                                             "saved-host"}));
  // Four folder results, the file and the saved run make six hosts.
  EXPECT_NE(outcome.out.find("\n  6 hosts, median "), std::string::npos) << outcome.out;
}

struct BadInput {
  const char* name;
  // Files written into the results folder (name, text); the folder is the
  // argument unless `args` is given ("{}" in it stands for the folder).
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string error;  // the start of the one line, after "zorvandi-bench: "
};

class FleetBadInput : public FleetCommandTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(FleetBadInput, IsNamedInOneLineAndNothingIsJudged) {
  const BadInput& param = GetParam();
  // Five good results are always present, so the error is about the one bad input; the empty
  // subfolder serves the EmptyFolder case.
  const std::string folder = WriteResults(::Fleet(5));
  std::filesystem::create_directories(folder_ / "results" / "empty");
  const auto with_folder = [&folder](std::string text) {
    // Replaces every "{}" with the folder path, in the arguments and in the expected message
    // alike.
    for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
      text.replace(at, 2, folder);
    }
    return text;
  };
  for (const auto& [name, text] : param.files) Write("results/" + name, text);
  std::vector<std::string> args = param.args;
  // An empty `args` means the folder alone.
  if (args.empty()) args.push_back(folder);
  for (std::string& arg : args) arg = with_folder(arg);
  const Outcome outcome = Fleet(args);
  EXPECT_EQ(outcome.status, kExitUsage) << outcome.out;
  EXPECT_EQ(outcome.out, "");
  // rfind(..., 0) == 0 tests that the error starts with the prefix followed by the expected
  // message.
  EXPECT_EQ(outcome.err.rfind(std::string(kMessagePrefix) + with_folder(param.error), 0), 0U)
      << outcome.err;
  // That line alone, then the usage or that nothing was judged.
  std::istringstream lines(outcome.err);
  int messages = 0;
  for (std::string line; std::getline(lines, line);) {
    // A closing line saying that nothing was judged may follow and is not counted; any other
    // prefixed line would push the count above one.
    if (line.rfind(kMessagePrefix, 0) == 0 && line.find("nothing judged") == std::string::npos) {
      ++messages;
    }
  }
  EXPECT_EQ(messages, 1) << outcome.err;
}

MadeUpHost Other(std::string workload, int format) {
  // The result is valid in every other way, so the only fault is the workload or format given.
  MadeUpHost host = Host("node42", Runs(42));
  host.workload = std::move(workload);
  host.format = format;
  return host;
}

std::string Interrupted() {
  nlohmann::json json = nlohmann::json::parse(MadeUpResultJson(Host("node42", Runs(42))));
  json["interrupted"] = true;
  // An interrupted run carries no score, so its score is null.
  json["score"] = nullptr;
  return json.dump();
}

// OneRunGivenTwice copies node00's result under another name, with the same host, the same start
// and run 1; OneFileGivenTwice names node03.json both through its folder and on its own;
// MissingFile checks the message only up to the reason the read failed.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FleetBadInput,
    ::testing::Values(
        BadInput{"AnotherWorkload",
                 {{"node42.json", MadeUpResultJson(Other("zorvandi-round/0", 1))}},
                 {},
                 "{}/node42.json: of another workload (\"zorvandi-round/0\""},
        BadInput{"NewerFormat",
                 {{"node42.json", MadeUpResultJson(Other(kRoundWorkload, 2))}},
                 {},
                 "{}/node42.json: of result format 2, newer than"},
        BadInput{"NotJson",
                 {{"node42.json", "{\"program\": \"zorvandi-b"}},
                 {},
                 "{}/node42.json: not JSON"},
        BadInput{"NotAResult",
                 {{"node42.json", "{\"hello\": 1}"}},
                 {},
                 "{}/node42.json: not a zorvandi-bench result"},
        BadInput{"InterruptedRun",
                 {{"node42.json", Interrupted()}},
                 {},
                 "{}/node42.json: an interrupted run, which claims no score"},
        BadInput{"OneRunGivenTwice",
                 {{"node00-copy.json", MadeUpResultJson(Host("node00", Runs(0)))}},
                 {},
                 "{}/node00.json: host node00's run (started 2026-12-13T05:00:00Z run 1) is also "
                 "in {}/node00-copy.json: one run given twice"},
        BadInput{
            "OneFileGivenTwice", {}, {"{}", "{}/node03.json"}, "{}/node03.json: host node03's run"},
        BadInput{"EmptyFolder", {}, {"{}/empty"}, "{}/empty: holds no result files (*.json)"},
        BadInput{"MissingFile", {}, {"{}", "{}/node99.json"}, "{}/node99.json: cannot read it: "},
        BadInput{"NoInput", {}, {"--json"}, "fleet: needs result files, folders of them or @REF"},
        BadInput{"UnknownOption", {}, {"--slow", "{}"}, "fleet: unknown option --slow"},
        BadInput{"ExpectWithoutHost", {}, {"{}", "--expect"}, "fleet: --expect needs a host name"}),
    [](const ::testing::TestParamInfo<BadInput>& test) { return std::string(test.param.name); });

}  // namespace
