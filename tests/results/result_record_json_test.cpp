// The full record read back from its JSON: a record written, read and
// written again gives the same JSON, and a damaged field is named in one
// line.
#include <csignal>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "results/comparison.h"
#include "results/comparison_reader.h"
#include "results/record_reader.h"
#include "results/result_json.h"

namespace {

// A thread of `rounds` rounds of `round_ms` each: times, stage totals and
// scores chosen exact to the microsecond, as the JSON keeps them.
ThreadResult MadeUpThread(uint32_t seed, int32_t rounds, double round_ms, int32_t cpu) {
  // The round and stage times are whole numbers, halves, quarters and eighths, which a double
  // holds exactly, so they can come back from the JSON unchanged.
  ThreadResult thread;
  thread.seed = seed;
  thread.rounds = rounds;
  thread.round_counter = rounds;
  thread.elapsed_ms = rounds * round_ms;
  // For 2.5 ms rounds this is 240, and for 2.0 ms rounds 300.
  thread.score = 600.0 / round_ms;
  thread.round_ms.assign(static_cast<std::size_t>(rounds), round_ms);
  // The last entry differs from the rest, so a change in the list's order or length shows in the
  // comparison of round times.
  thread.round_ms.back() += 0.25;  // one slower round
  // Six stage totals, two of them zero, each a fixed fraction of a millisecond times the round
  // count.
  thread.stage_ms = {0.5 * rounds, 0.25 * rounds, 1.0 * rounds, 0.0, 0.125 * rounds, 0.0};
  thread.cpu_ms = thread.elapsed_ms - 0.5;
  thread.wall_ms = thread.elapsed_ms;
  thread.pinned_cpu = cpu;
  return thread;
}

// Two threads pinned to CPUs 0 and 1 with seeds seed and seed + 1; the second thread's CPU share
// is left unset, so an absent optional value must also survive writing and reading.
RunRecord MadeUpRun(uint32_t seed, double round_ms, bool clean) {
  RunRecord run;
  run.result.threads = {MadeUpThread(seed, 8, round_ms, 0), MadeUpThread(seed + 1, 8, round_ms, 1)};
  run.health.thread_cpu_share = {0.984375, std::nullopt};
  run.health.other_busy_cpus = 0.125;
  run.health.throttle_events = 2;
  run.health.clock = ClockRange{2000.0, 2400.0, 2500.0, 12};
  run.health.drift = -0.0625;
  run.verdict.clean = clean;
  // The reason holds markup and the CPU text in MadeUpRecord holds quotes, an ampersand and angle
  // brackets; all must come back as the same characters.
  if (!clean) run.verdict.reasons = {"another process kept <b>1.4 CPUs</b> busy"};
  run.verdict.unchecked = {"steal (no /proc/stat)"};
  return run;
}

ResultRecord MadeUpRecord() {
  ResultRecord record;
  record.facts = {"0.1.0", "1.3.1", "GCC 14.2.0", "AMD \"EPYC\" & <friends>", 16};
  record.options.threads = 2;
  record.options.seconds = 1;
  record.options.seed = 7;
  record.options.runs = 3;
  record.options.verify = true;
  record.series.runs_requested = 3;
  // Three runs with rounds of 2.5, 2.25 and 2.0 ms; the middle one is disturbed and gets one
  // mismatched round, so verdict reasons and mismatch counts are both carried.
  record.series.runs = {MadeUpRun(7, 2.5, true), MadeUpRun(7, 2.25, false),
                        MadeUpRun(7, 2.0, true)};
  record.series.runs[1].result.threads[0].mismatched_rounds = 1;
  record.saved_at = 1765603812;  // 2025-12-13T05:30:12Z
  return record;
}

std::string SavedJson(const ResultRecord& record) {
  // With saved_at set the record is written as a history line stamped with that time, otherwise as
  // a plain result; the cases below use both forms.
  return record.saved_at ? HistoryLine(record, *record.saved_at) : ResultJson(record);
}

TEST(ParseResultRecord, WritesTheSameJsonAgain) {
  // Each run is cut to one thread, with its CPU share list cut to one entry to match. The per-core
  // scores list CPUs 0, 1 and 3, leaving a gap.
  ResultRecord per_core = MadeUpRecord();
  per_core.options.threads = 1;
  per_core.options.per_core = true;
  per_core.options.runs = 1;
  for (RunRecord& run : per_core.series.runs) {
    run.result.threads.resize(1);
    run.health.thread_cpu_share.resize(1);
  }
  per_core.per_core = {{0, 240.0}, {1, 266.5}, {3, 300.0}};

  ResultRecord interrupted = MadeUpRecord();
  // Dropping saved_at sends this case through ResultJson instead of HistoryLine; the last run's
  // second thread is marked interrupted with a zero score.
  interrupted.saved_at.reset();
  interrupted.series.stop_signal = SIGTERM;
  interrupted.series.runs.back().result.threads[1].interrupted = true;
  interrupted.series.runs.back().result.threads[1].score = 0.0;

  ResultRecord odd_signal = interrupted;
  // Signal number 1 checks a stop signal other than SIGTERM.
  odd_signal.series.stop_signal = 1;

  ResultRecord emulated = MadeUpRecord();
  emulated.facts.emulated = true;

  const struct {
    const char* what;
    ResultRecord record;
  } cases[] = {
      {"three runs of two threads, saved", MadeUpRecord()},
      {"per core", per_core},
      {"cut short by SIGTERM", interrupted},
      {"cut short by another signal", odd_signal},
      {"run under an emulator", emulated},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string first = SavedJson(test.record);
    const LoadedRecord loaded = ParseResultRecord(first);
    // ASSERT ends this case at a failed parse, since every check below reads fields of the parsed
    // record.
    ASSERT_EQ(loaded.error, "");
    // Writing the parsed record again must give byte for byte the JSON it was read from.
    EXPECT_EQ(SavedJson(loaded.record), first);
    EXPECT_EQ(loaded.record.saved_at, test.record.saved_at);
    EXPECT_EQ(loaded.record.options.runs, test.record.options.runs);
    // runs.at(1) is the disturbed run; at() throws if the reader dropped runs, which fails the
    // case.
    EXPECT_EQ(loaded.record.series.runs.at(1).verdict.reasons,
              test.record.series.runs.at(1).verdict.reasons);
    EXPECT_EQ(loaded.record.series.runs.at(0).result.threads.at(0).round_ms,
              test.record.series.runs.at(0).result.threads.at(0).round_ms);
    // Every case here reads back with the source command.
    EXPECT_EQ(loaded.source, "command");
    // "emulated" is written only when true.
    EXPECT_EQ(loaded.record.facts.emulated, test.record.facts.emulated);
    EXPECT_EQ(nlohmann::json::parse(first).contains("emulated"), test.record.facts.emulated);
  }
}

TEST(ParseResultRecord, KeepsTheArchitectureAndHypervisorWhereKnown) {
  ResultRecord virtual_arm = MadeUpRecord();
  virtual_arm.platform.architecture = "aarch64";
  virtual_arm.platform.hypervisor = true;
  ResultRecord bare_metal = MadeUpRecord();
  bare_metal.platform.architecture = "x86_64";
  bare_metal.platform.hypervisor = false;
  // An aarch64 guest, an x86_64 machine without a hypervisor and a record where neither is known:
  // each must keep both fields and write the same JSON again.
  for (const ResultRecord& record : {virtual_arm, bare_metal, MadeUpRecord()}) {
    const std::string first = SavedJson(record);
    const LoadedRecord loaded = ParseResultRecord(first);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.record.platform.architecture, record.platform.architecture);
    EXPECT_EQ(loaded.record.platform.hypervisor, record.platform.hypervisor);
    EXPECT_EQ(SavedJson(loaded.record), first);
  }
  // Unknown is absent, never null or empty.
  const auto older = nlohmann::json::parse(SavedJson(MadeUpRecord()));
  EXPECT_FALSE(older.contains("architecture"));
  EXPECT_FALSE(older.contains("hypervisor"));
  auto wrong = nlohmann::json::parse(SavedJson(bare_metal));
  // A text where true or false belongs must fail with an error that names the field.
  wrong["hypervisor"] = "no";
  EXPECT_NE(ParseResultRecord(wrong.dump()).error.find("hypervisor"), std::string::npos);
}

TEST(ParseResult, AnEmulatedRunIsNotComparedWithANativeOne) {
  ResultRecord emulated = MadeUpRecord();
  emulated.facts.emulated = true;
  // A result file read for compare, and a run's own record for --baseline.
  const LoadedResult file = ParseResult(ResultJson(emulated), "emulated.json");
  ASSERT_EQ(file.error, "");
  const ComparedResult native = ComparedOf(MadeUpRecord(), "native.json");
  for (const ComparedResult& side : {file.result, ComparedOf(emulated, "this run")}) {
    SCOPED_TRACE(side.label);
    const ResultComparison comparison = CompareResults(native, side);
    EXPECT_EQ(comparison.verdict.judgement, Judgement::kNotComparable);
    EXPECT_NE(comparison.verdict.why.find("under a CPU emulator"), std::string::npos)
        << comparison.verdict.why;
  }
  // Two emulated runs are judged as usual.
  EXPECT_NE(CompareResults(file.result, ComparedOf(emulated, "again")).verdict.judgement,
            Judgement::kNotComparable);
}

TEST(ParseResultRecord, ReadsTheSourceAndHostOfNewerResults) {
  // ordered_json keeps the written key order, so only the two changed fields differ from
  // ResultJson's output.
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(ResultJson(MadeUpRecord()));
  json["source"] = "window";
  json["host"] = {{"name", "<script>alert(1)</script>"}, {"kernel", "6.1.0"}, {"cpus", "0-1"}};
  const LoadedRecord loaded = ParseResultRecord(json.dump());
  ASSERT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.source, "window");
  // loaded.host is the host's name alone, handed back character for character with its markup.
  EXPECT_EQ(loaded.host, "<script>alert(1)</script>");
}

TEST(ParseResultRecord, NamesTheFieldThatIsWrongInOneLine) {
  // The good text is the history-line form, so saved_at is present for the last case to spoil.
  const std::string good = HistoryLine(MadeUpRecord(), 1765603812);
  // Each case parses the good text, applies one edit and prints it again, so exactly one field is
  // wrong each time.
  const auto changed = [&good](const auto& change) {
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(good);
    change(json);
    return json.dump();
  };
  using Json = nlohmann::ordered_json;
  // Errors name the field by its path: the run index in brackets, then nested keys, and for a
  // per-thread list the thread index, as in runs[0].round_ms_per_thread[1]. The seed must fit an
  // unsigned 32-bit number, so -1 is reported with the allowed range.
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"not JSON", "{\"program\": ", "not JSON"},
      {"another program", changed([](Json& j) { j["program"] = "other"; }),
       "not a zorvandi-bench result"},
      {"no compiler", changed([](Json& j) { j.erase("compiler"); }), "\"compiler\" is not present"},
      {"threads a text", changed([](Json& j) { j["threads"] = "2"; }),
       "\"threads\" is not a whole number"},
      {"emulated a text", changed([](Json& j) { j["emulated"] = "yes"; }),
       "\"emulated\" is not true or false"},
      {"seed out of range", changed([](Json& j) { j["seed"] = -1; }),
       "\"seed\" is -1, outside 0 to 4294967295"},
      {"a thread list too short",
       changed([](Json& j) { j["runs"][1]["round_ms_per_thread"].erase(1); }),
       "\"runs[1].round_ms_per_thread\" is not a list of one entry per thread"},
      {"a round time a text",
       changed([](Json& j) { j["runs"][0]["round_ms_per_thread"][1][3] = "x"; }),
       "\"runs[0].round_ms_per_thread[1]\" is not a list of finite numbers"},
      {"a stage missing", changed([](Json& j) { j["runs"][2]["stage_ms"].erase("fill"); }),
       "\"runs[2].stage_ms.fill\" is not present"},
      {"a verdict of another word",
       changed([](Json& j) { j["runs"][0]["health"]["verdict"] = "fine"; }),
       "\"runs[0].health.verdict\" is not \"clean\" or \"disturbed\""},
      {"a reason not a text", changed([](Json& j) { j["runs"][1]["health"]["reasons"][0] = 3; }),
       "\"runs[1].health.reasons\" is not a list of texts"},
      {"a clock without its median",
       changed([](Json& j) { j["runs"][0]["health"]["clock_mhz"].erase("median"); }),
       "\"runs[0].health.clock_mhz.median\" is not present"},
      {"no signal's name", changed([](Json& j) {
         // Both fields change together: the record claims an interrupted run and gives a signal
         // text that is no signal's name.
         j["interrupted"] = true;
         j["signal"] = "signal x";
       }),
       "\"signal\" is not a signal's name"},
      {"a saved_at of another form", changed([](Json& j) { j["saved_at"] = "13.12.2026"; }),
       "\"saved_at\" is not a UTC time"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    const LoadedRecord loaded = ParseResultRecord(test.text);
    // The expected text is matched as a part of the error, so wording around it may vary, but the
    // whole error must stay on one line.
    EXPECT_NE(loaded.error.find(test.error), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.error.find('\n'), std::string::npos);
  }
}

}  // namespace
