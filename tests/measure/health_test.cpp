// Run health from fake /proc and /sys roots: each figure as the readers find
// it, and the verdict the figures give.
#include "measure/health.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_root.h"
#include "measure/runner.h"
#include "measure/system_files.h"

namespace {

// True when `part` occurs anywhere in `text`; the verdict checks use it because reasons and
// unchecked items sit inside one longer line.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Adds nothing to FakeRoot: each test gets its own empty root folder, laid out with Write and
// Remove, which the readers take in place of "/".
class HealthRoot : public FakeRoot {};

// Worked example from the first case's line "cpu 10 1 5 100 4 2 3 7 9 0": busy is 10+1+5+2+3 = 21
// (idle, iowait and steal left out), total is the first eight fields, 132 (the two guest fields
// are not added), steal is the eighth field, 7, and cpus counts the "cpuN" lines, 2.
TEST_F(HealthRoot, MachineTicksFromTheFirstLineOfProcStat) {
  struct Case {
    const char* name;
    const char* stat;
    bool read;
    uint64_t busy;
    uint64_t total;
    std::optional<uint64_t> steal;
    int32_t cpus;
  };
  // Only the first line is read as the machine line: a later "cpu" line does not count, and fewer
  // than four fields or no per-CPU lines give no reading at all.
  const Case cases[] = {
      {"ten fields",
       "cpu  10 1 5 100 4 2 3 7 9 0\ncpu0 5 0 2 50 2 1 1 3 0 0\ncpu1 5 1 3 50 2 1 2 4 9 0\n", true,
       21, 132, 7, 2},
      {"old kernel without steal", "cpu  10 1 5 100 4 2 3\ncpu0 10 1 5 100 4 2 3\n", true, 21, 125,
       std::nullopt, 1},
      {"four fields", "cpu 10 0 0 90\ncpu0 10 0 0 90\n", true, 10, 100, std::nullopt, 1},
      {"no cpu line first", "intr 1 2 3\ncpu  10 1 5 100 4 2 3 7 9 0\n", false, 0, 0, {}, 0},
      {"too few fields", "cpu  10 1 5\ncpu0 10 1 5\n", false, 0, 0, {}, 0},
      {"no per-CPU lines", "cpu  10 1 5 100 4 2 3 7 9 0\nintr 5\n", false, 0, 0, {}, 0},
      {"empty", "", false, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("proc/stat", c.stat);
    const auto ticks = ReadMachineTicks(root_);
    ASSERT_EQ(ticks.has_value(), c.read);
    if (!c.read) continue;
    EXPECT_EQ(ticks->busy, c.busy);
    EXPECT_EQ(ticks->total, c.total);
    EXPECT_EQ(ticks->steal, c.steal);
    EXPECT_EQ(ticks->cpus, c.cpus);
  }
  // With the file gone the reader gives no value rather than zeros.
  Remove("proc/stat");
  EXPECT_FALSE(ReadMachineTicks(root_));
}

// The ticks are fields 14 and 15 (utime and stime) counted after the last ')', so a name holding
// spaces or parentheses does not shift them: 250 + 31 = 281, and 12 + 3 = 15 in the second case.
TEST_F(HealthRoot, ProcessTicksAreUserPlusSystemAfterTheCommandName) {
  struct Case {
    const char* stat;
    std::optional<uint64_t> ticks;
  };
  const Case cases[] = {
      {"77 (zorvandi-bench) R 1 77 77 0 -1 4194304 100 0 0 0 250 31 0 0 20 0 3 0\n", 281},
      // The name may hold spaces and parentheses itself.
      {"77 (a (b) c) S 1 77 77 0 -1 4194304 100 0 0 0 12 3 0 0 20 0 3 0\n", 15},
      {"77 (short) R 1 77 77\n", std::nullopt},
      {"garbage\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat);
    Write("proc/self/stat", c.stat);
    EXPECT_EQ(ReadProcessTicks(root_), c.ticks);
  }
}

// other_cpus is (Δbusy − Δown ticks) / (Δtotal / cpus), and steal_share is Δsteal / Δtotal. In the
// second case (400 − 140) / 200 = 1.3, and in the steal case 20 / 400 = 0.05.
TEST(ShareBetween, OtherProgramsAreTheMachineMinusThisProcess) {
  struct Case {
    const char* name;
    MachineTicks before;
    MachineTicks after;
    uint64_t self_before;
    uint64_t self_after;
    bool known;
    double other_cpus;
    std::optional<double> steal;
  };
  // Two CPUs, 400 ticks in all between the readings: 200 ticks of one CPU.
  const Case cases[] = {
      {"idle machine, busy thread",
       {1000, 5000, 0, 2},
       {1200, 5400, 0, 2},
       10,
       210,
       true,
       0.0,
       0.0},
      {"two busy programs beside the thread",
       {1000, 5000, 0, 2},
       {1400, 5400, 0, 2},
       10,
       150,
       true,
       260.0 / 200.0,
       0.0},
      {"steal", {1000, 5000, 10, 2}, {1200, 5400, 30, 2}, 0, 200, true, 0.0, 20.0 / 400.0},
      {"own ticks a little ahead",
       {1000, 5000, {}, 2},
       {1200, 5400, {}, 2},
       0,
       202,
       true,
       0.0,
       std::nullopt},
      {"no time passed", {1000, 5000, 0, 2}, {1000, 5000, 0, 2}, 0, 0, false, 0.0, std::nullopt},
      {"counters went back", {1000, 5000, 0, 2}, {900, 5400, 0, 2}, 0, 0, false, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto share = ShareBetween(c.before, c.after, c.self_before, c.self_after);
    ASSERT_EQ(share.has_value(), c.known);
    if (!c.known) continue;
    EXPECT_DOUBLE_EQ(share->other_cpus, c.other_cpus);
    EXPECT_EQ(share->steal_share.has_value(), c.steal.has_value());
    if (c.steal) {
      EXPECT_DOUBLE_EQ(*share->steal_share, *c.steal);
    }
  }
}

// The sum takes every core and package counter under a cpuN folder: 3 + 10 + 2 = 15. The cpufreq
// folder's 100 and cpu2's unreadable text are not added, and with no counter at all there is no
// value.
TEST_F(HealthRoot, ThrottleCountersAddUpOverTheCpus) {
  EXPECT_FALSE(ReadThrottleCount(root_));
  Write("sys/devices/system/cpu/cpu0/topology/core_id", "0\n");
  EXPECT_FALSE(ReadThrottleCount(root_));
  Write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "3\n");
  Write("sys/devices/system/cpu/cpu0/thermal_throttle/package_throttle_count", "10\n");
  Write("sys/devices/system/cpu/cpu1/thermal_throttle/core_throttle_count", "2\n");
  Write("sys/devices/system/cpu/cpufreq/thermal_throttle/core_throttle_count", "100\n");  // no CPU
  Write("sys/devices/system/cpu/cpu2/thermal_throttle/core_throttle_count", "unreadable\n");
  EXPECT_EQ(ReadThrottleCount(root_), 15);
}

// scaling_cur_freq is in kHz (3100500 → 3100.5 MHz). Within one Sample a CPU listed twice is read
// once and -1 is skipped, a CPU with no file adds nothing, and Mhz keeps the order the readings
// were taken: CPU 3, then CPU 0. CPU 5 is never sampled, so its file is never read.
TEST_F(HealthRoot, ClockSamplerReadsTheCpusOfTheRoundThreadsOnce) {
  Write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
  Write("sys/devices/system/cpu/cpu3/cpufreq/scaling_cur_freq", "3100500\n");
  Write("sys/devices/system/cpu/cpu5/cpufreq/scaling_cur_freq", "1000000\n");
  ClockSampler sampler(root_);
  const std::vector<int32_t> first = {3, 0, 3, -1};
  sampler.Sample(first);  // CPU 3 twice, one thread before its first round
  const std::vector<int32_t> second = {7};
  sampler.Sample(second);  // a CPU without cpufreq
  EXPECT_EQ(sampler.Mhz(), (std::vector<double>{3100.5, 2400.0}));
}

// A thread result that ran `rounds` rounds of `round_ms` and got `cpu_share`
// of the wall time.
ThreadResult Thread(int32_t rounds, double round_ms, double cpu_share) {
  ThreadResult thread;
  thread.rounds = rounds;
  thread.round_ms.assign(static_cast<std::size_t>(rounds), round_ms);
  thread.wall_ms = rounds * round_ms;
  // A negative share gives cpu_ms = -1.0, which the "nothing to read" case uses for a thread whose
  // CPU time is not known.
  thread.cpu_ms = cpu_share < 0.0 ? -1.0 : thread.wall_ms * cpu_share;
  return thread;
}

// Busy goes in the user field, idle in the idle field and steal in the eighth, so total = busy +
// idle + steal; the two zero per-CPU lines make cpus 2.
std::string ProcStat(uint64_t busy, uint64_t idle, uint64_t steal) {
  return "cpu  " + std::to_string(busy) + " 0 0 " + std::to_string(idle) + " 0 0 0 " +
         std::to_string(steal) + " 0 0\ncpu0 0 0 0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0 0 0\n";
}
// The ticks go in utime (field 14) with stime 0, so ReadProcessTicks gives exactly `ticks`.
std::string SelfStat(uint64_t ticks) {
  return "9 (zorvandi-bench) R 1 9 9 0 -1 0 0 0 0 0 " + std::to_string(ticks) + " 0 0 0\n";
}

// Only CPU 0's core counter is laid, so the throttle count is this one file's number.
const std::string kThrottle = "sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count";

// The files of a fake root; an empty text leaves the file out.
struct Files {
  std::string stat;
  std::string self;
  std::string throttle;
};

// Two CPUs for 2 s (200 ticks each, 400 in all), the round thread busy all
// the time, nothing else running.
const Files kBefore = {ProcStat(1000, 9000, 0), SelfStat(100), "5\n"};
// Both counters grow by 200 ticks and the totals by 400, so other programs used (200 − 200) / 200
// = 0 CPUs.
const Files kAfter = {ProcStat(1200, 9200, 0), SelfStat(300), "5\n"};
// The lowest reading, 2990, is within the clock limit of 3000.
const std::vector<double> kSteadyClock = {3000, 2990, 3000};

// 100 rounds of 20 ms, 2 s of wall time, matching the 200 ticks of kBefore to kAfter.
std::vector<ThreadResult> OneSteadyThread(double share = 0.995) {
  return {Thread(100, 20.0, share)};
}

struct HealthCase {
  const char* name;
  Files before;
  Files after;
  std::vector<double> clock_mhz;
  std::vector<ThreadResult> threads;
  bool clean;
  std::vector<std::string> reasons;    // each reason in the verdict line, in order
  std::vector<std::string> unchecked;  // parts of the checks named as not made
};

class HealthVerdictRoot : public FakeRoot {
 protected:
  // Removing proc and sys first keeps a file that the `after` layout leaves out from being read as
  // it was laid for `before`.
  void Lay(const Files& files) {
    Remove("proc");
    Remove("sys");
    if (!files.stat.empty()) Write("proc/stat", files.stat);
    if (!files.self.empty()) Write("proc/self/stat", files.self);
    if (!files.throttle.empty()) Write(kThrottle, files.throttle);
  }

  void Check(const HealthCase& c) {
    SCOPED_TRACE(c.name);
    Lay(c.before);
    // Each snapshot reads the files as laid at that moment, so the two layouts stand for the
    // machine before and after the run.
    const HealthSnapshot before = TakeHealthSnapshot(root_);
    Lay(c.after);
    const HealthSnapshot after = TakeHealthSnapshot(root_);
    RunResult result;
    result.threads = c.threads;
    const HealthVerdict verdict = JudgeHealth(MeasureHealth(before, after, c.clock_mhz, result));
    const std::string line = VerdictLine(verdict);
    EXPECT_EQ(verdict.clean, c.clean) << line;
    // rfind from position 0 is a prefix test: the line must start with the clean or the disturbed
    // form.
    EXPECT_EQ(line.rfind(c.clean ? "health: clean" : "health: disturbed: ", 0), 0u) << line;
    // ASSERT, not EXPECT, so the loop below never indexes past the verdict's reasons.
    ASSERT_EQ(verdict.reasons.size(), c.reasons.size()) << line;
    for (std::size_t index = 0; index < c.reasons.size(); ++index) {
      EXPECT_EQ(verdict.reasons[index], c.reasons[index]);
      EXPECT_TRUE(Has(line, c.reasons[index])) << line;
    }
    // The unchecked items are matched by count and by finding each text in the line, not by their
    // order.
    EXPECT_EQ(verdict.unchecked.size(), c.unchecked.size()) << line;
    for (const std::string& check : c.unchecked) {
      EXPECT_TRUE(Has(line, "not checked: ")) << line;
      EXPECT_TRUE(Has(line, check)) << "\"" << check << "\" in " << line;
    }
    if (c.unchecked.empty()) {
      EXPECT_FALSE(Has(line, "not checked")) << line;
    }
  }
};

// The slowing thread's last 20 rounds take 25 ms instead of 20: the rate falls 1 − 20/25 = 20 %,
// for 20 × 25 ms = 0.5 s, from 80 × 20 ms = 1.6 s. The last fifth of the rounds is the slow
// stretch itself, so the drift is 20.0 % too.
TEST_F(HealthVerdictRoot, EachFigureAndTheVerdict) {
  std::vector<double> slowing(100, 20.0);
  for (std::size_t i = 80; i < 100; ++i) slowing[i] = 25.0;
  ThreadResult slowing_thread = Thread(100, 20.0, 0.995);
  slowing_thread.round_ms = slowing;
  // Wall time is 80 × 20 + 20 × 25 = 2100 ms; 2090 ms of CPU keeps the thread's share near 0.995.
  slowing_thread.wall_ms = 2100.0;
  slowing_thread.cpu_ms = 2090.0;

  // Each after-stat keeps 10400 total ticks, 400 past kBefore. For example ProcStat(1380, 9020)
  // with SelfStat(220) gives (380 − 120) / 200 = 1.3 other CPUs, 1320 gives 0.6 (over the limit)
  // and 1280 gives 0.4 (within it).
  const HealthCase cases[] = {
      {"clean", kBefore, kAfter, kSteadyClock, OneSteadyThread(), true, {}, {}},
      {"two busy programs take the thread's CPU",
       kBefore,
       {ProcStat(1380, 9020, 0), SelfStat(220), "5\n"},
       kSteadyClock,
       OneSteadyThread(0.6),
       false,
       {"the round thread ran 60 % of the time: other programs used 1.3 CPUs"},
       {}},
      {"other programs busy beside a thread that kept its CPU",
       kBefore,
       {ProcStat(1320, 9080, 0), SelfStat(300), "5\n"},
       kSteadyClock,
       OneSteadyThread(),
       false,
       {"other programs used 0.6 CPUs on average"},
       {}},
      {"other programs a little busy",
       kBefore,
       {ProcStat(1280, 9120, 0), SelfStat(300), "5\n"},
       kSteadyClock,
       OneSteadyThread(),
       true,
       {},
       {}},
      {"steal",
       kBefore,
       {ProcStat(1200, 9180, 20), SelfStat(300), "5\n"},
       kSteadyClock,
       OneSteadyThread(),
       false,
       {"the hypervisor gave 5.0 % of the CPU time to other guests (steal)"},
       {}},
      {"throttled",
       kBefore,
       {kAfter.stat, kAfter.self, "8\n"},
       kSteadyClock,
       OneSteadyThread(),
       false,
       {"the CPUs were throttled for heat 3 times"},
       {}},
      {"clock dropped",
       kBefore,
       kAfter,
       {3000, 2500, 3000},
       OneSteadyThread(),
       false,
       {"the clock of the round's CPUs ranged from 2500 to 3000 MHz"},
       {}},
      {"drift",
       kBefore,
       kAfter,
       kSteadyClock,
       {slowing_thread},
       false,
       {"the rate fell 20 % for 0.5 s at 1.6 s",
        "the rate fell 20.0 % from the first fifth of the steady part to the last"},
       {}},
      {"the second thread lost its CPU",
       kBefore,
       {ProcStat(1400, 9000, 0), SelfStat(480), "5\n"},
       kSteadyClock,
       {Thread(100, 20.0, 0.99), Thread(100, 20.0, 0.9)},
       false,
       {"round thread 1 ran 90.0 % of the time: other programs used 0.1 CPUs"},
       {}},
      {"several reasons in order",
       kBefore,
       {ProcStat(1380, 9020, 0), SelfStat(220), "6\n"},
       kSteadyClock,
       {slowing_thread},
       false,
       {"other programs used 1.3 CPUs on average", "the CPUs were throttled for heat 1 time",
        "the rate fell 20 % for 0.5 s at 1.6 s",
        "the rate fell 20.0 % from the first fifth of the steady part to the last"},
       {}},
      {"nothing to read, a short run",
       {},
       {},
       {},
       {Thread(10, 20.0, -1.0)},
       true,
       {},
       {"the round threads' CPU time", "other programs' CPU use (no /proc/stat)",
        "steal time (no /proc/stat)", "thermal throttling (no thermal_throttle counters in /sys)",
        "the CPU clock (no cpufreq in /sys)",
        "drift (a fifth of the steady part holds fewer than 3 rounds)"}},
      {"no /proc/self/stat",
       {kBefore.stat, "", kBefore.throttle},
       {kAfter.stat, "", kAfter.throttle},
       kSteadyClock,
       OneSteadyThread(),
       true,
       {},
       {"other programs' CPU use (no /proc/self/stat)", "steal time (no /proc/self/stat)"}},
      {"a kernel without steal time",
       {"cpu  1000 0 0 9000 0 0 0\ncpu0 0 0 0 0 0 0 0\n", kBefore.self, kBefore.throttle},
       {"cpu  1200 0 0 9200 0 0 0\ncpu0 0 0 0 0 0 0 0\n", kAfter.self, kAfter.throttle},
       kSteadyClock,
       OneSteadyThread(),
       true,
       {},
       {"steal time (not in /proc/stat)"}},
  };
  // In the several-reasons case the thread share is 0.995, so 1.3 other CPUs give the "on average"
  // reason and not the thread-share one. The reasons come in a fixed order (other programs,
  // throttling, dip, drift), and one throttle event is "1 time".
  for (const HealthCase& c : cases) Check(c);
}

// Each limit of a clean run, one step either side of it: the figure just
// inside the limit leaves the run clean, the figure just outside makes it
// disturbed with exactly one reason, the one that names that figure.
TEST(JudgeHealth, EachLimitJustInsideAndJustOutside) {
  // Figures well inside every limit.
  const auto clean_figures = [] {
    // Every figure is set, so the verdict has nothing unchecked and each case changes one figure
    // only.
    HealthFigures figures;
    figures.thread_cpu_share = {0.995};
    figures.other_busy_cpus = 0.2;
    figures.steal_share = 0.0;
    figures.throttle_events = 0;
    figures.clock = ClockRange{3000.0, 3000.0, 3000.0, 10};
    figures.drift = 0.0;
    return figures;
  };
  // A step of 1e-9 puts a figure just across a limit while its printed value still rounds to the
  // limit (97.0 %, 0.5 CPUs, 1.0 %).
  constexpr double kStep = 1e-9;
  struct LimitCase {
    const char* what;
    std::function<void(HealthFigures&)> set;
    bool clean;
    const char* reason;  // the start of the one reason when not clean
  };
  const LimitCase cases[] = {
      {"thread share at the limit",
       [](HealthFigures& f) { f.thread_cpu_share = {kMinThreadCpuShare}; }, true, ""},
      {"thread share just below",
       [](HealthFigures& f) { f.thread_cpu_share = {kMinThreadCpuShare - kStep}; }, false,
       "the round thread ran 97.0 % of the time: other programs used 0.2 CPUs"},
      {"the lowest of two threads just below",
       [](HealthFigures& f) {
         // With two threads the one below the limit is named, by its index from 0: "round thread
         // 1" is the second.
         f.thread_cpu_share = {0.99, kMinThreadCpuShare - 0.001};
       },
       false, "round thread 1 ran 96.9 % of the time: other programs used 0.2 CPUs"},
      {"other programs at the limit",
       [](HealthFigures& f) { f.other_busy_cpus = kMaxOtherBusyCpus; }, true, ""},
      {"other programs just above",
       [](HealthFigures& f) { f.other_busy_cpus = kMaxOtherBusyCpus + kStep; }, false,
       "other programs used 0.5 CPUs on average"},
      {"steal at the limit", [](HealthFigures& f) { f.steal_share = kMaxStealShare; }, true, ""},
      {"steal just above", [](HealthFigures& f) { f.steal_share = kMaxStealShare + kStep; }, false,
       "the hypervisor gave 1.0 % of the CPU time to other guests (steal)"},
      {"no throttle event", [](HealthFigures& f) { f.throttle_events = 0; }, true, ""},
      {"one throttle event", [](HealthFigures& f) { f.throttle_events = 1; }, false,
       "the CPUs were throttled for heat 1 time"},
      {"clock range at the limit",
       [](HealthFigures& f) {
         // The first field is judged against kMinClockRatio times the third, and both appear in
         // the reason: 2850 to 3000 MHz.
         f.clock = ClockRange{kMinClockRatio * 3000.0, 2900.0, 3000.0, 10};
       },
       true, ""},
      {"clock range just outside",
       [](HealthFigures& f) {
         f.clock = ClockRange{kMinClockRatio * 3000.0 - 1e-6, 2900.0, 3000.0, 10};
       },
       false, "the clock of the round's CPUs ranged from 2850 to 3000 MHz"},
      // The whole run's drift is a figure, not a limit: its first round may
      // be warm-up. The steady part's drift is judged (steadiness_test).
      {"whole-run drift beyond the old limit", [](HealthFigures& f) { f.drift = 0.2; }, true, ""},
      {"a dip of the round times",
       [](HealthFigures& f) {
         // Six rounds of 63 ms among 49 ms ones: the rate falls 1 − 49/63 ≈ 22 %, for 6 × 63 = 378
         // ms ≈ 0.4 s, from 45 × 49 = 2205 ms ≈ 2.2 s.
         std::vector<double> rounds(100, 49.0);
         for (std::size_t i = 45; i < 51; ++i) rounds[i] = 63.0;
         const std::vector<std::vector<double>> times = {rounds};
         // The steadiness is judged here from the round times themselves and set on the figures
         // directly.
         f.steadiness = JudgeSteadiness(times);
       },
       false, "the rate fell 22 % for 0.4 s at 2.2 s"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    HealthFigures figures = clean_figures();
    c.set(figures);
    const HealthVerdict verdict = JudgeHealth(figures);
    EXPECT_EQ(verdict.clean, c.clean);
    // Every figure is known, so nothing may be listed as not checked.
    EXPECT_TRUE(verdict.unchecked.empty());
    if (c.clean) {
      EXPECT_TRUE(verdict.reasons.empty());
      EXPECT_EQ(VerdictLine(verdict), "health: clean");
    } else {
      ASSERT_EQ(verdict.reasons.size(), 1u);
      EXPECT_EQ(verdict.reasons[0], c.reason);
    }
  }
}

// A thread result from recorded round times, with all the CPU time, and
// probe readings after each round at `speed` (additions per ns) of the
// time the round ended.
ThreadResult Recorded(std::vector<double> round_ms,
                      const std::function<double(double)>& speed = nullptr) {
  ThreadResult thread;
  thread.rounds = static_cast<int32_t>(round_ms.size());
  double at_ms = 0.0;
  for (const double ms : round_ms) {
    at_ms += ms;
    // A reading is taken at the end of each round, stamped with the time since the first round
    // began; without `speed` there are none.
    if (speed) thread.speed_readings.push_back(SpeedReading{at_ms, speed(at_ms)});
  }
  thread.round_ms = std::move(round_ms);
  thread.wall_ms = at_ms;
  // CPU time equals wall time, so the thread share is 1 and never gives a reason.
  thread.cpu_ms = at_ms;
  return thread;
}

std::vector<double> WithStretch(std::size_t count, double ms, std::size_t from, std::size_t to,
                                double stretch_ms) {
  std::vector<double> rounds(count, ms);
  // An empty range (from equal to to) leaves every round at `ms`.
  for (std::size_t index = from; index < to; ++index) rounds[index] = stretch_ms;
  return rounds;
}

// Recorded round times (and probe readings) through the whole verdict: the
// warm-up is said beside a clean verdict, a dip anywhere makes the run
// disturbed and is named with where and how long, a slow but steady run is
// clean, drift of the steady part counts, and so does a drop of the speed
// the probe saw.
TEST(JudgeHealth, RecordedRoundTimesThroughTheVerdict) {
  struct Case {
    const char* name;
    std::vector<ThreadResult> threads;
    std::vector<std::string> reasons;
    const char* note;  // a part of the one note, or nullptr for none
  };
  // The first three rounds take 57.7 + 72.8 + 52.0 = 182.5 ms and the other 47 take 49 ms, about
  // 2.5 s in all; they count as warm-up, named in a note while the run stays clean.
  std::vector<double> warm = WithStretch(50, 49.0, 0, 0, 0.0);
  warm[0] = 57.7;
  warm[1] = 72.8;
  warm[2] = 52.0;
  const auto steady = [](double) { return 3.5; };
  // Readings from 1225 ms (25 × 49) to before 2450 ms (50 × 49) run at 2.8 of 3.5 additions per
  // ns, 80 %, for 1.2 s from 1.2 s, while the round times stay at 49 ms.
  const auto dropped = [](double at_ms) { return at_ms >= 1225.0 && at_ms < 2450.0 ? 2.8 : 3.5; };
  // In the two-thread case the dip is named "on thread 2", counting from 1, unlike "round thread
  // 1" of the CPU-share reasons. For the slower half, 1 − 49/56 = 12.5 %.
  const Case cases[] = {
      {"slow first rounds of a 2.5 s run",
       {Recorded(warm, steady)},
       {},
       "the first 3 rounds (182.5 ms in all, against 49.0 ms a steady round) were warm-up"},
      {"six slow rounds in the middle",
       {Recorded(WithStretch(100, 49.0, 45, 51, 63.0), steady)},
       {"the rate fell 22 % for 0.4 s at 2.2 s"},
       nullptr},
      {"a slow machine, steady",
       {Recorded(WithStretch(100, 70.0, 0, 0, 0.0), steady)},
       {},
       nullptr},
      // The median is 52.5 ms, so the slower half is no dip: it is drift.
      {"the second half slower",
       {Recorded(WithStretch(100, 49.0, 50, 100, 56.0), steady)},
       {"the rate fell 12.5 % from the first fifth of the steady part to the last"},
       nullptr},
      {"a dip on the second of two threads",
       {Recorded(WithStretch(100, 49.0, 0, 0, 0.0), steady),
        Recorded(WithStretch(100, 49.0, 45, 51, 63.0), steady)},
       {"the rate fell 22 % for 0.4 s at 2.2 s on thread 2"},
       nullptr},
      {"the probe ran slow for a while, the rounds did not show it",
       {Recorded(WithStretch(100, 49.0, 0, 0, 0.0), dropped)},
       {"the CPU ran at 80 % of its top speed for 1.2 s from 1.2 s"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result;
    result.threads = c.threads;
    // Empty snapshots and no clock readings leave only the round times and probe readings to
    // judge, so the figures from /proc and /sys play no part in these verdicts.
    const HealthVerdict verdict = JudgeHealth(MeasureHealth({}, {}, {}, result));
    EXPECT_EQ(verdict.clean, c.reasons.empty()) << VerdictLine(verdict);
    EXPECT_EQ(verdict.reasons, c.reasons) << VerdictLine(verdict);
    if (c.note == nullptr) {
      // A run with no warm-up carries no note at all, not even an empty one.
      EXPECT_TRUE(verdict.notes.empty());
    } else {
      ASSERT_EQ(verdict.notes.size(), 1u);
      EXPECT_TRUE(Has(verdict.notes[0], c.note)) << verdict.notes[0];
    }
  }
}

}  // namespace
