// The CPUs this process may use, pinning threads to them, and the table of
// scores CPU by CPU.
#include "measure/cpu_affinity.h"

#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The CPUs the calling thread may run on, read back with the fixed-size set.
std::vector<int32_t> ThisThreadsCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int32_t> cpus;
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

TEST(AllowedCpus, ListsTheAffinitySetInOrder) {
  const AllowedCpus allowed = AllowedCpusOfThisThread();
  EXPECT_EQ(allowed.error, "");
  ASSERT_FALSE(allowed.cpus.empty());
  EXPECT_TRUE(std::is_sorted(allowed.cpus.begin(), allowed.cpus.end()));
  EXPECT_EQ(allowed.cpus, ThisThreadsCpus());
  EXPECT_NE(std::find(allowed.cpus.begin(), allowed.cpus.end(), sched_getcpu()),
            allowed.cpus.end());
}

// Pinning happens on threads of their own, so the test's own thread keeps
// its set.
TEST(PinThisThreadToCpu, BindsTheThreadToThatCpuAlone) {
  const AllowedCpus allowed = AllowedCpusOfThisThread();
  for (const int32_t cpu : allowed.cpus) {
    SCOPED_TRACE(cpu);
    std::string error = "not run";
    std::vector<int32_t> after;
    int running_on = -1;
    std::thread([&] {
      error = PinThisThreadToCpu(cpu);
      after = ThisThreadsCpus();
      running_on = sched_getcpu();
    }).join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(after, std::vector<int32_t>{cpu});
    EXPECT_EQ(running_on, cpu);
  }
  EXPECT_EQ(ThisThreadsCpus(), allowed.cpus);
}

TEST(PinThisThreadToCpu, ReportsACpuItCannotUse) {
  const AllowedCpus allowed = AllowedCpusOfThisThread();
  const std::vector<int32_t> before = ThisThreadsCpus();
  // No machine here has CPU 100000 (the kernel's limit is 8192), and none
  // has a negative one.
  for (const int32_t cpu : {-1, 100000, 1 << 24}) {
    SCOPED_TRACE(cpu);
    std::string error;
    std::vector<int32_t> after;
    std::thread([&] {
      error = PinThisThreadToCpu(cpu);
      after = ThisThreadsCpus();
    }).join();
    EXPECT_TRUE(Has(error, "cannot pin a thread to CPU " + std::to_string(cpu) + ": ")) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(after, before);  // left as it was
  }
}

TEST(CpuForThread, EachThreadItsOwnCpuThenRoundAgain) {
  const std::vector<int32_t> cpus = {2, 3, 6};
  const int32_t expected[] = {2, 3, 6, 2, 3};
  for (int32_t thread = 0; thread < 5; ++thread) {
    EXPECT_EQ(CpuForThread(cpus, thread), expected[thread]) << thread;
  }
}

TEST(SummarizeCores, MedianSpreadAndSlowCores) {
  const struct {
    const char* what;
    std::vector<CoreScore> cores;
    double median;
    double spread;
    std::vector<int32_t> slow;
  } cases[] = {
      {"two even cores", {{0, 11.0}, {1, 11.2}}, 11.1, 0.2 / 11.1, {}},
      {"one core", {{5, 10.0}}, 10.0, 0.0, {}},
      // 9.4 is 6 % below a median of 10; 9.6 is 4 %.
      {"one slow core among four",
       {{0, 10.0}, {1, 9.4}, {2, 10.0}, {3, 10.1}},
       10.0,
       0.7 / 10.0,
       {1}},
      {"just within 5 %", {{0, 10.0}, {1, 9.6}, {2, 10.0}}, 10.0, 0.04, {}},
      // A hybrid CPU: four performance cores and two efficiency cores.
      {"efficiency cores",
       {{0, 20.0}, {1, 20.2}, {2, 19.8}, {3, 20.0}, {4, 12.0}, {5, 12.1}},
       (19.8 + 20.0) / 2,  // the mean of the middle two of six
       8.2 / 19.9,
       {4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CoreSummary summary = SummarizeCores(c.cores);
    EXPECT_NEAR(summary.median, c.median, 1e-12);
    EXPECT_NEAR(summary.spread, c.spread, 1e-12);
    EXPECT_EQ(summary.slow_cpus, c.slow);
  }
}

}  // namespace
