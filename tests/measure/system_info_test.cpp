// The facts and warnings zorvandi-bench reads from /proc and /sys, read here
// from a fake root in a temporary folder.
#include "measure/system_info.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "fake_root.h"
#include "version_text.h"

namespace {

class SystemInfoRoot : public FakeRoot {
 protected:
  void Governors(const std::map<std::string, std::string>& governors) {
    for (const auto& [cpu, governor] : governors) {
      Write("sys/devices/system/cpu/" + cpu + "/cpufreq/scaling_governor", governor + "\n");
    }
  }
};

TEST_F(SystemInfoRoot, NoFilesNoWarnings) { EXPECT_TRUE(EnvironmentWarnings(root_).empty()); }

TEST_F(SystemInfoRoot, GovernorOtherThanPerformanceIsNamedWithItsCpus) {
  Governors({{"cpu0", "performance"},
             {"cpu1", "powersave"},
             {"cpu10", "powersave"},
             {"cpu2", "schedutil"},
             {"cpufreq", "powersave"}});
  // A directory that is not a CPU (cpu<digits>) is not looked at.
  const auto warnings = EnvironmentWarnings(root_);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'powersave' on cpu1, cpu10"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("'schedutil' on cpu2"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[0].find("cpu0"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[0].find("cpufreq"), std::string::npos) << warnings[0];
}

TEST_F(SystemInfoRoot, PerformanceGovernorsAndACpuWithoutCpufreqGiveNoWarning) {
  Governors({{"cpu0", "performance"}, {"cpu1", "performance"}});
  std::filesystem::create_directories(root_ / "sys/devices/system/cpu/cpu2");
  EXPECT_TRUE(EnvironmentWarnings(root_).empty());
}

// /proc/stat of two CPUs: the "cpu" line with `busy` user ticks and `idle`
// idle ticks, and the two per-CPU lines.
std::string ProcStat(int busy, int idle) {
  return "cpu  " + std::to_string(busy) + " 0 0 " + std::to_string(idle) +
         " 0 0 0 0 0 0\ncpu0 1 0 0 1 0 0 0 0 0 0\ncpu1 1 0 0 1 0 0 0 0 0 0\nintr 1\n";
}
std::string SelfStat(int ticks) {
  return "4242 (zorvandi-bench) R 1 2 3 4 5 6 7 8 9 10 " + std::to_string(ticks) +
         " 0 0 0 20 0 1 0\n";
}

TEST_F(SystemInfoRoot, OtherProgramsBusyJustBeforeTheStartWarn) {
  // The counters move while the warning measures: 200 ticks of the two CPUs
  // pass, `busy` of them busy, `self` of those this process's own.
  struct Case {
    int busy;
    int self;
    bool warns;
  };
  const Case cases[] = {{100, 0, true}, {100, 90, false}, {60, 0, true}, {20, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy);
    Write("proc/stat", ProcStat(1000, 1000));
    Write("proc/self/stat", SelfStat(50));
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Write("proc/stat", ProcStat(1000 + c.busy, 1000 + 200 - c.busy));
      Write("proc/self/stat", SelfStat(50 + c.self));
    });
    const auto warnings = EnvironmentWarnings(root_, std::chrono::milliseconds(600));
    later.join();
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_NE(warnings[0].find(std::to_string(c.busy / 100) + "."), std::string::npos)
          << warnings[0];
      EXPECT_NE(warnings[0].find("CPUs busy"), std::string::npos) << warnings[0];
    }
  }
}

TEST_F(SystemInfoRoot, TheLoadAverageNoLongerWarns) {
  // A busy last minute says nothing about the run that starts now.
  Write("proc/loadavg", "3.75 2.00 1.00 3/123 4567\n");
  Write("proc/stat", ProcStat(1000, 1000));
  Write("proc/self/stat", SelfStat(50));
  EXPECT_TRUE(EnvironmentWarnings(root_, std::chrono::milliseconds(20)).empty());
}

TEST_F(SystemInfoRoot, GovernorWarningStays) {
  Governors({{"cpu0", "ondemand"}});
  EXPECT_EQ(EnvironmentWarnings(root_).size(), 1u);
}

TEST_F(SystemInfoRoot, AHypervisorIsFoundWhereTheArchitectureTellsIt) {
  Write("proc/cpuinfo", "processor\t: 0\nflags\t\t: fpu vme hypervisor lahf_lm\n");
  EXPECT_EQ(UnderHypervisor(root_, "x86_64"), true);
  Write("proc/cpuinfo", "processor\t: 0\nflags\t\t: fpu vme hypervisorx lahf_lm\n");
  EXPECT_EQ(UnderHypervisor(root_, "x86_64"), false);
  std::filesystem::remove(root_ / "proc/cpuinfo");
  EXPECT_EQ(UnderHypervisor(root_, "x86_64"), std::nullopt);
  // Elsewhere the CPU's flags do not say; the hypervisor's own files do.
  EXPECT_EQ(UnderHypervisor(root_, "aarch64"), std::nullopt);
  Write("sys/hypervisor/type", "xen\n");
  EXPECT_EQ(UnderHypervisor(root_, "aarch64"), true);
  std::filesystem::remove(root_ / "sys/hypervisor/type");
  Write("proc/device-tree/hypervisor/compatible", "linux,kvm");
  EXPECT_EQ(UnderHypervisor(root_, "s390x"), true);
  EXPECT_FALSE(MachineArchitecture().empty());
}

TEST_F(SystemInfoRoot, CpuModelComesFromTheFirstModelName) {
  Write("proc/cpuinfo",
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\n"
        "model name\t: Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz\n\n"
        "processor\t: 1\nmodel name\t: Other\n");
  EXPECT_EQ(CpuModel(root_), "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz");
  Write("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 50.00\n");
  EXPECT_EQ(CpuModel(root_), "unknown");
  std::filesystem::remove(root_ / "proc/cpuinfo");
  EXPECT_EQ(CpuModel(root_), "unknown");
}

TEST(SystemInfo, ProgramFacts) {
  EXPECT_EQ(ZlibVersionText(), zlibVersion());
  EXPECT_GE(OnlineCpuCount(), 1);
  EXPECT_FALSE(CompilerText().empty());
  // The package's version, three numbers (the package test checks it is
  // the package's own).
  EXPECT_TRUE(IsDottedVersion(ProgramVersion())) << ProgramVersion();
}

}  // namespace
