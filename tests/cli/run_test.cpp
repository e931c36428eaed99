// Whole runs of the real zorvandi-bench: stopped by signals, repeated, beside
// busy processes and on an idle machine. Registered to run one at a time.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "measure/system_files.h"
#include "run_program.h"
#include "schema_check.h"

namespace {

const std::string kProgram = ZORVANDI_BENCH_PROGRAM;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The signals whose handlers the process has installed, from the SigCgt
// line of /proc/<pid>/status (bit n - 1 for signal n).
uint64_t CaughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// Waits, for at most 20 s, until the process catches `signal` (`caught`)
// or no longer does.
bool WaitUntilCaught(pid_t pid, int signal, bool caught) {
  const uint64_t bit = uint64_t{1} << (signal - 1);
  for (int tries = 0; tries < 20000; ++tries) {
    if (((CaughtSignals(pid) & bit) != 0) == caught) return true;
    Pause(0.001);
  }
  return false;
}

// The command installs its handlers right before the rounds start; a
// little later the first round is surely running.
void WaitUntilTheRoundsRun(pid_t pid) {
  ASSERT_TRUE(WaitUntilCaught(pid, SIGINT, true));
  Pause(0.2);
}

TEST(InterruptedRun, StopsAtTheEndOfTheRoundAndReportsWhatRan) {
  struct Case {
    int signal;
    bool json;
    int status;
  };
  const Case cases[] = {
      {SIGINT, false, 130}, {SIGINT, true, 130}, {SIGTERM, false, 143}, {SIGTERM, true, 143}};
  for (const Case& c : cases) {
    const std::string name = c.signal == SIGINT ? "SIGINT" : "SIGTERM";
    SCOPED_TRACE(name + (c.json ? " json" : " text"));
    std::vector<std::string> args = {"--seconds", "60", "--seed", "3"};
    if (c.json) args.push_back("--json");
    const StartedProgram started = StartProgram(kProgram, args);
    ASSERT_GT(started.pid, 0);
    WaitUntilTheRoundsRun(started.pid);
    kill(started.pid, c.signal);
    const FinishedProgram run = WaitForProgram(started);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.json) {
      EXPECT_EQ(SchemaErrors(run.out), "");
      const nlohmann::json json = nlohmann::json::parse(run.out);
      EXPECT_EQ(json["interrupted"], true);
      EXPECT_EQ(json["signal"], name);
      EXPECT_TRUE(json["score"].is_null());
      ASSERT_EQ(json["runs"].size(), 1u);
      const nlohmann::json& only = json["runs"][0];
      EXPECT_EQ(only["interrupted"], true);
      EXPECT_TRUE(only["score"].is_null());
      const int rounds = only["rounds"].get<int>();
      EXPECT_GE(rounds, 1);
      EXPECT_EQ(only["round_ms_per_thread"][0].size(), static_cast<std::size_t>(rounds));
      // Far less than the minute asked for.
      EXPECT_LT(json["elapsed_ms_per_thread"][0].get<double>(), 30000.0);
    } else {
      EXPECT_TRUE(Has(run.out, "\ninterrupted: " + name + "; every thread stopped")) << run.out;
      EXPECT_TRUE(Has(run.out, "\nscore: none (interrupted")) << run.out;
      EXPECT_TRUE(Has(run.out, "\nrounds: ")) << run.out;
      EXPECT_TRUE(Has(run.out, "\nhealth: ")) << run.out;
      EXPECT_TRUE(Has(run.out, "\n\nstage        ms/round   share\n")) << run.out;
    }
  }
}

TEST(InterruptedRun, ASecondCtrlCEndsAtOnceWithNothingOnStandardOutput) {
  const StartedProgram started = StartProgram(kProgram, {"--seconds", "60", "--json"});
  ASSERT_GT(started.pid, 0);
  WaitUntilTheRoundsRun(started.pid);
  kill(started.pid, SIGINT);
  // The first one has been handled once its handler has put the default
  // action back; the round it let finish takes far longer than this.
  ASSERT_TRUE(WaitUntilCaught(started.pid, SIGINT, false));
  kill(started.pid, SIGINT);
  const FinishedProgram run = WaitForProgram(started);
  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.out, "");
}

TEST(RepeatedRuns, ThreeRunsOfTwoSecondsValidateAndHoldEachRun) {
  const ProgramRun run =
      RunProgram(kProgram, {"--runs", "3", "--seconds", "2", "--json", "--seed", "5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SchemaErrors(run.out), "");
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["runs_requested"], 3);
  ASSERT_EQ(json["runs"].size(), 3u);
  std::vector<double> scores;
  int64_t rounds = 0;
  for (std::size_t index = 0; index < 3; ++index) {
    const nlohmann::json& each = json["runs"][index];
    EXPECT_EQ(each["run"], index + 1);
    EXPECT_EQ(each["seeds"], nlohmann::json({5}));  // the same seeds in every run
    EXPECT_EQ(each["interrupted"], false);
    scores.push_back(each["score"].get<double>());
    rounds += each["rounds"].get<int64_t>();
  }
  std::sort(scores.begin(), scores.end());
  EXPECT_EQ(json["score"].get<double>(), scores[1]);
  EXPECT_EQ(json["spread"]["min"].get<double>(), scores[0]);
  EXPECT_EQ(json["spread"]["max"].get<double>(), scores[2]);
  EXPECT_EQ(json["rounds"], rounds);

  // The check can fail: the same object without a required field does not
  // validate.
  nlohmann::json broken = json;
  broken.erase("workload");
  EXPECT_NE(SchemaErrors(broken.dump()), "");
}

// A process that keeps one CPU busy until it is killed.
pid_t StartBusyProcess() {
  const pid_t pid = fork();
  if (pid == 0) {
    volatile uint64_t spin = 0;
    while (true) spin = spin + 1;
  }
  return pid;
}

TEST(RunHealth, TwoBusyProcessesStartedDuringTheRunMakeItDisturbed) {
  // Two on this project's 2-core machines; one per CPU where there are more,
  // so that the round thread has to share its CPU all the same.
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  const int busy_count = static_cast<int>(std::max(2L, cpus));
  const StartedProgram started = StartProgram(kProgram, {"--seconds", "4", "--json"});
  ASSERT_GT(started.pid, 0);
  Pause(1.0);
  std::vector<pid_t> busy;
  for (int index = 0; index < busy_count; ++index) busy.push_back(StartBusyProcess());
  const FinishedProgram run = WaitForProgram(started);
  for (const pid_t pid : busy) {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  const nlohmann::json& health = json["runs"][0]["health"];
  EXPECT_EQ(health["verdict"], "disturbed") << health;
  EXPECT_EQ(json["health"], "disturbed");
  // More busy threads than CPUs for most of the run.
  EXPECT_LT(health["thread_cpu_share"][0].get<double>(), 0.97) << health;
  ASSERT_FALSE(health["reasons"].empty()) << health;
  const std::string reason = health["reasons"][0];
  EXPECT_EQ(reason.rfind("the round thread ran ", 0), 0u) << reason;
  EXPECT_TRUE(Has(reason, " % of the time: other programs used ")) << reason;
}

TEST(RunHealth, AnIdleRunLosesNoTimeToOtherPrograms) {
  // Only an idle machine can show it: other helpers' work (a build, another
  // test) makes the run disturbed, rightly.
  // Other programs come and go (a build's last link, the end of the test
  // before): the test waits up to ten seconds for an idle second, and runs
  // again, up to three times, when others started during the run, before it
  // gives up with a skip.
  constexpr int kIdleTries = 10;
  constexpr int kRunTries = 3;
  nlohmann::json json;
  for (int run_try = 0; run_try < kRunTries; ++run_try) {
    std::optional<double> before;
    for (int idle_try = 0; idle_try < kIdleTries; ++idle_try) {
      before = MeasureOtherBusyCpus("/", std::chrono::seconds(1));
      ASSERT_TRUE(before) << "no /proc/stat";
      if (*before <= 0.1) break;
    }
    if (*before > 0.1) {
      GTEST_SKIP() << "the machine is not idle: other programs keep " << *before
                   << " CPUs busy after " << kIdleTries << " s";
    }
    const ProgramRun run = RunProgram(kProgram, {"--seconds", "3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json = nlohmann::json::parse(run.out);
    const nlohmann::json& others = json["runs"][0]["health"]["other_busy_cpus"];
    if (!others.is_number() || others.get<double>() <= 0.25) break;
    if (run_try + 1 == kRunTries) {
      GTEST_SKIP() << "other programs started during each of " << kRunTries
                   << " runs: " << json["runs"][0]["health"];
    }
  }
  const nlohmann::json& health = json["runs"][0]["health"];
  // Nothing takes the round thread's CPU on an idle machine, so neither the
  // thread's share nor other programs may be a reason. The machine's own
  // speed can still move by itself (a virtual machine's host drifts by 5 to
  // 10 % over seconds here, and reports steal): those reasons are judged on
  // fixed figures in health_test, not on this machine's mood.
  EXPECT_GE(health["thread_cpu_share"][0].get<double>(), 0.97) << health;
  for (const auto& reason : health["reasons"]) {
    const std::string text = reason.get<std::string>();
    EXPECT_NE(text.rfind("the round thread", 0), 0u) << health;
    EXPECT_NE(text.rfind("other programs", 0), 0u) << health;
  }
  const std::string line = health["line"].get<std::string>();
  EXPECT_EQ(line.rfind(health["reasons"].empty() ? "health: clean" : "health: disturbed", 0), 0u)
      << health;
  EXPECT_EQ(health["verdict"], health["reasons"].empty() ? "clean" : "disturbed") << health;
}

// A second in which the process does not run at all (SIGSTOP, then SIGCONT)
// is a dip of the rounds: the run is disturbed, and the verdict names the
// dip with where and how long it was.
TEST(RunHealth, ASecondStoppedIsADipNamedInTheVerdict) {
  const StartedProgram started = StartProgram(kProgram, {"--seconds", "4", "--json"});
  ASSERT_GT(started.pid, 0);
  WaitUntilTheRoundsRun(started.pid);
  Pause(0.8);
  kill(started.pid, SIGSTOP);
  Pause(1.0);
  kill(started.pid, SIGCONT);
  const FinishedProgram run = WaitForProgram(started);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SchemaErrors(run.out), "");
  const nlohmann::json json = nlohmann::json::parse(run.out);
  const nlohmann::json& health = json["runs"][0]["health"];
  EXPECT_EQ(health["verdict"], "disturbed") << health;
  EXPECT_EQ(json["health"], "disturbed");
  bool named = false;
  for (const auto& reason : health["reasons"]) {
    const std::string text = reason.get<std::string>();
    named = named ||
            (text.rfind("the rate fell ", 0) == 0 && Has(text, " % for ") && Has(text, " s at "));
  }
  EXPECT_TRUE(named) << health;
  // The dip is in the JSON too: about a second long, some way into the run.
  ASSERT_FALSE(json["runs"][0]["dips"].empty()) << json["runs"][0];
  const nlohmann::json& dip = json["runs"][0]["dips"][0];
  EXPECT_GE(dip["duration_ms"].get<double>(), 900.0) << dip;
  EXPECT_GT(dip["from_ms"].get<double>(), 0.0) << dip;
}

}  // namespace
