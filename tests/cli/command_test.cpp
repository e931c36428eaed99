// zorvandi-bench as a whole: the real program for its exit statuses and
// outputs, and the command in-process for what needs a test seam.
#include "cli/bench_command.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "bench/byte_set.h"
#include "bench/score.h"
#include "cli/options.h"
#include "run_program.h"
#include "schema_check.h"
#include "tests/measure/version_text.h"

namespace {

const std::string kProgram = ZORVANDI_BENCH_PROGRAM;

TEST(BenchProgram, BadArgumentsGiveStatus2AnErrorLineAndTheUsage) {
  const std::vector<std::vector<std::string>> lines = {
      {"--frobnicate"}, {"--seconds", "0"}, {"--threads"},       {"--seconds", "ten"},
      {"--runs", "0"},  {"--runs", "101"},  {"--runs", "three"}, {"--runs"}};
  for (const auto& args : lines) {
    SCOPED_TRACE(args[0]);
    const ProgramRun run = RunProgram(kProgram, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("zorvandi-bench: ", 0), 0u) << run.err;
    const std::size_t first_line_end = run.err.find('\n');
    EXPECT_EQ(run.err.substr(first_line_end + 1), UsageText()) << run.err;
  }
}

TEST(BenchProgram, HelpAndVersionGoToStandardOutputWithStatus0) {
  const ProgramRun help = RunProgram(kProgram, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--threads"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const ProgramRun version = RunProgram(kProgram, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(IsVersionLine(version.out)) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(BenchProgram, TwoSecondJsonRun) {
  const ProgramRun run = RunProgram(kProgram, {"--seconds", "2", "--json", "--seed", "9"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SchemaErrors(run.out), "");
  // Standard error is no terminal here: no progress line, at most warnings.
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["program"], "zorvandi-bench");
  EXPECT_TRUE(IsDottedVersion(json["version"].get<std::string>())) << json["version"];
  EXPECT_EQ(json["zlib_version"], zlibVersion());
  EXPECT_FALSE(json["compiler"].get<std::string>().empty());
  EXPECT_FALSE(json["cpu_model"].get<std::string>().empty());
  EXPECT_EQ(json["threads"], 1);
  EXPECT_EQ(json["seconds"], 2);
  EXPECT_EQ(json["seed"], 9);
  EXPECT_EQ(json["seeds"], nlohmann::json({9}));
  ASSERT_EQ(json["rounds_per_thread"].size(), 1u);
  const int rounds = json["rounds_per_thread"][0].get<int>();
  EXPECT_GE(rounds, 1);
  EXPECT_EQ(json["rounds"], rounds);
  // The time rule: more than 2000 whole milliseconds.
  EXPECT_GE(json["elapsed_ms_per_thread"][0].get<double>(), 2001.0);
  // At least one round in two seconds is at least 30 rounds a minute.
  EXPECT_GT(json["score"].get<double>(), 0.29);
  // The score is the time rule's for these rounds in this time, scaled to a
  // minute (the rule's known answers are in tests/bench/score_test.cpp).
  EXPECT_DOUBLE_EQ(json["score"].get<double>(),
                   MinuteScore(rounds, json["elapsed_ms_per_thread"][0].get<double>(), 2));
  EXPECT_EQ(json["score_per_thread"][0], json["score"]);
  EXPECT_FALSE(json["score_text"].get<std::string>().empty());
  EXPECT_EQ(json["verify"], false);
  EXPECT_TRUE(json["errors"].is_null());
  double stage_sum = 0.0;
  for (const char* stage : {"fill", "image", "encrypt", "compress", "decompress", "decrypt"}) {
    ASSERT_TRUE(json["stage_ms"].contains(stage)) << stage;
    EXPECT_GT(json["stage_ms"][stage].get<double>(), 0.0) << stage;
    stage_sum += json["stage_ms"][stage].get<double>();
  }
  EXPECT_EQ(json["stage_ms"].size(), 6u);
  // The rounds fill the run: their stages add up to no more than the run.
  EXPECT_LE(stage_sum * rounds, json["elapsed_ms_per_thread"][0].get<double>() + 2.0);
}

// The command in-process, with a clock that stands still until the hook has
// seen the last round of the thread.
thread_local int32_t t_fake_ms = 0;
int32_t FakeUptime() { return t_fake_ms; }

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun RunCommand(const std::vector<std::string>& args, bool err_is_terminal,
                      int32_t corrupt_round) {
  std::ostringstream out;
  std::ostringstream err;
  CommandEnvironment environment;
  environment.out = &out;
  environment.err = &err;
  environment.err_is_terminal = err_is_terminal;
  environment.online_cpus = 2;
  environment.root = "/nonexistent-root";  // no warnings
  environment.uptime_ms = &FakeUptime;
  environment.round_hook = [corrupt_round](int32_t, int32_t round, RoundStage stage,
                                           ByteSet& bytes) {
    if (stage != RoundStage::kDecrypt) return;
    if (round == corrupt_round) bytes.data()[1000] ^= 0x01;
    t_fake_ms = round == 3 ? 1001 : 0;  // three rounds of a one-second run
  };
  const int status = RunBenchCommand(args, environment);
  return {status, out.str(), err.str()};
}

TEST(BenchCommand, VerifyFindsACorruptedRoundAndExitsWith3) {
  const CommandRun failed = RunCommand({"--seconds", "1", "--verify", "--seed", "3"}, false, 2);
  EXPECT_EQ(failed.status, kExitVerifyFailed);
  EXPECT_NE(failed.out.find("\nverify: 3 rounds checked, 1 failed (1 mismatched, 0 empty)\n"),
            std::string::npos)
      << failed.out;

  const CommandRun clean = RunCommand({"--seconds", "1", "--verify", "--seed", "3"}, false, 0);
  EXPECT_EQ(clean.status, 0);
  EXPECT_NE(clean.out.find("\nverify: 3 rounds checked, 0 failed (0 mismatched, 0 empty)\n"),
            std::string::npos)
      << clean.out;

  const CommandRun json = RunCommand({"--seconds", "1", "--verify", "--json"}, false, 2);
  EXPECT_EQ(json.status, kExitVerifyFailed);
  EXPECT_EQ(nlohmann::json::parse(json.out)["errors"], 1);
}

TEST(BenchCommand, ProgressLineOnlyOnATerminalAndClearedAtTheEnd) {
  const CommandRun quiet = RunCommand({"--seconds", "1", "--seed", "1"}, false, 0);
  EXPECT_EQ(quiet.err, "");
  const CommandRun live = RunCommand({"--seconds", "1", "--seed", "1"}, true, 0);
  EXPECT_EQ(live.status, 0);
  EXPECT_EQ(live.err.rfind("\rrounds 0  elapsed 0.0 s", 0), 0u) << live.err;
  EXPECT_NE(live.err.find(" rounds/s  left "), std::string::npos) << live.err;
  // The last thing written clears the line, so the report starts on a clean one.
  const std::string clear = "\r\x1b[K";
  ASSERT_GE(live.err.size(), clear.size());
  EXPECT_EQ(live.err.substr(live.err.size() - clear.size()), clear);
  EXPECT_EQ(live.out.rfind("zorvandi-bench ", 0), 0u) << live.out;
}

TEST(BenchCommand, AStopRequestGivesTheReportOfWhatRanAndStatus128PlusTheSignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::atomic<int> stop{0};
    std::ostringstream out;
    std::ostringstream err;
    CommandEnvironment environment;
    environment.out = &out;
    environment.err = &err;
    environment.root = "/nonexistent-root";
    environment.uptime_ms = &FakeUptime;
    environment.stop = &stop;
    // The clock stands still: only the stop request ends the rounds, after
    // the third.
    environment.round_hook = [&stop, signal](int32_t, int32_t round, RoundStage stage, ByteSet&) {
      t_fake_ms = 0;
      if (round == 3 && stage == RoundStage::kEncrypt) stop.store(signal);
    };
    const int status =
        RunBenchCommand({"--seconds", "1", "--runs", "4", "--json", "--seed", "2"}, environment);
    EXPECT_EQ(status, 128 + signal);
    const nlohmann::json json = nlohmann::json::parse(out.str());
    EXPECT_EQ(SchemaErrors(out.str()), "");
    EXPECT_EQ(json["interrupted"], true);
    EXPECT_EQ(json["signal"], signal == SIGINT ? "SIGINT" : "SIGTERM");
    EXPECT_EQ(json["runs_requested"], 4);
    ASSERT_EQ(json["runs"].size(), 1u);  // the later runs never started
    EXPECT_EQ(json["runs"][0]["rounds"], 3);
    EXPECT_TRUE(json["score"].is_null());
  }
}

TEST(BenchCommand, AnOptionWithoutEffectIsSaidBeforeTheRun) {
  const CommandRun run = RunCommand({"--seconds", "1", "--no-pin"}, false, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "zorvandi-bench: warning: --no-pin has no effect with one thread: a single thread is "
            "never pinned\n");
}

}  // namespace
