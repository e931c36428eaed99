// The facts and warnings zorvandi-bench reads from /proc and /sys, read here
// from a fake root in a temporary folder.
#include "cli/system_info.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

class FakeRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() /
        ("zorvandi-cli-root-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  void Governors(const std::map<std::string, std::string>& governors) {
    for (const auto& [cpu, governor] : governors) {
      Write("sys/devices/system/cpu/" + cpu + "/cpufreq/scaling_governor", governor + "\n");
    }
  }

  std::filesystem::path root_;
};

// With an empty fake root there are no governor files and no load file, and neither a missing file
// nor a missing folder gives a warning.
TEST_F(FakeRoot, NoFilesNoWarnings) { EXPECT_TRUE(EnvironmentWarnings(root_).empty()); }

// The map orders keys as strings, so cpu10 is written before cpu2; the folder named cpufreq does
// not match cpu<digits> and must be skipped even though it holds a powersave governor file.
TEST_F(FakeRoot, GovernorOtherThanPerformanceIsNamedWithItsCpus) {
  Governors({{"cpu0", "performance"},
             {"cpu1", "powersave"},
             {"cpu10", "powersave"},
             {"cpu2", "schedutil"},
             {"cpufreq", "powersave"}});
  // A directory that is not a CPU (cpu<digits>) is not looked at.
  const auto warnings = EnvironmentWarnings(root_);
  // All governors other than performance share one warning, and each governor is listed with its
  // own CPUs; cpu0 is absent because its governor is performance.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'powersave' on cpu1, cpu10"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("'schedutil' on cpu2"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[0].find("cpu0"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[0].find("cpufreq"), std::string::npos) << warnings[0];
}

// cpu2 has a CPU folder but no cpufreq file under it, and that must count as nothing to report
// rather than as a failure.
TEST_F(FakeRoot, PerformanceGovernorsAndACpuWithoutCpufreqGiveNoWarning) {
  Governors({{"cpu0", "performance"}, {"cpu1", "performance"}});
  std::filesystem::create_directories(root_ / "sys/devices/system/cpu/cpu2");
  EXPECT_TRUE(EnvironmentWarnings(root_).empty());
}

TEST_F(FakeRoot, LoadAverageAboveHalfWarns) {
  struct Case {
    const char* loadavg;
    bool warns;
  };
  // 0.50 is the boundary and does not warn, while 0.51 does. The second case shows that only the
  // first field decides, since its later fields are 0.90. A file that cannot be parsed, or one
  // that is empty, gives no warning rather than an error.
  const Case cases[] = {{"0.00 0.01 0.05 1/123 4567\n", false},
                        {"0.50 0.90 0.90 1/123 4567\n", false},
                        {"0.51 0.10 0.10 2/123 4567\n", true},
                        {"3.75 2.00 1.00 3/123 4567\n", true},
                        {"garbage\n", false},
                        {"", false}};
  // Write replaces proc/loadavg on each pass, so every case sees only its own text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loadavg);
    Write("proc/loadavg", c.loadavg);
    const auto warnings = EnvironmentWarnings(root_);
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u);
    if (c.warns) {
      EXPECT_NE(warnings[0].find("load average"), std::string::npos);
    }
  }
}

// The governor warning and the load warning are separate entries, so having both gives two.
TEST_F(FakeRoot, BothWarningsTogether) {
  Governors({{"cpu0", "ondemand"}});
  Write("proc/loadavg", "1.00 1.00 1.00 1/1 1\n");
  EXPECT_EQ(EnvironmentWarnings(root_).size(), 2u);
}

// Only the first "model name" line counts, so the second processor's "Other" is ignored. With no
// such line, or with no file at all, the result is the word "unknown".
TEST_F(FakeRoot, CpuModelComesFromTheFirstModelName) {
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

// These read the running program and the real machine, not a fake root, so only loose checks can
// hold: the zlib text matches the linked library's zlibVersion, at least one CPU is online, and
// the version holds a dot.
TEST(SystemInfo, ProgramFacts) {
  EXPECT_EQ(ZlibVersionText(), zlibVersion());
  EXPECT_GE(OnlineCpuCount(), 1);
  EXPECT_FALSE(CompilerText().empty());
  EXPECT_NE(std::string(ProgramVersion()).find('.'), std::string::npos);
}

}  // namespace
