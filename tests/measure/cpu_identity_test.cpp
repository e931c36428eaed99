// The processor's name and family from /proc/cpuinfo on each architecture,
// the device tree's model on ARM boards, and the rule that tells an
// emulated program: cpuinfo files as the kernels write them (cpuinfo/), and
// fake roots for the readers.
#include "measure/cpu_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "measure/emulation.h"
#include "measure/system_files.h"
#include "tests/measure/fake_root.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream file(std::filesystem::path(ZORVANDI_CPUINFO_FIXTURES) / name);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << "fixture " << name;
  return text.str();
}

struct ModelCase {
  const char* fixture;
  const char* board;  // the device tree's model, or none
  const char* model;  // what CpuModelOf gives
  CpuFamily family;
};

TEST(CpuIdentity, EachArchitectureNamesItsProcessor) {
  const ModelCase cases[] = {
      {"x86-amd.txt", "", "AMD Ryzen 7 5800X 8-Core Processor", CpuFamily::kX86},
      // No "model name" on arm64: the part numbers, through the table.
      {"raspberry-pi-4.txt", "", "ARM Cortex-A72", CpuFamily::kArm},
      {"neoverse-n1.txt", "", "ARM Neoverse-N1", CpuFamily::kArm},
      // Two kinds of core, in the order the CPUs are listed.
      {"big-little.txt", "", "ARM Cortex-A55 + ARM Cortex-A76", CpuFamily::kArm},
      // A known part is named even where the board is too.
      {"raspberry-pi-4.txt", "Raspberry Pi 4 Model B Rev 1.4", "ARM Cortex-A72", CpuFamily::kArm},
      // A part the table lacks: the board's model, else the numbers.
      {"apple-unlisted-part.txt", "Apple Mac mini (M1 Pro)", "Apple Mac mini (M1 Pro)",
       CpuFamily::kArm},
      {"apple-unlisted-part.txt", "", "Apple part 0x024", CpuFamily::kArm},
      {"s390x-z15.txt", "", "IBM/S390 machine 8561", CpuFamily::kS390},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixture << ", board '" << c.board << "'");
    const std::string cpuinfo = Fixture(c.fixture);
    EXPECT_EQ(CpuModelOf(cpuinfo, c.board), c.model);
    EXPECT_EQ(CpuInfoFamily(cpuinfo), c.family);
  }
}

TEST(CpuIdentity, TextsThatNameNothingGiveNothing) {
  const char* texts[] = {
      "",
      "processor\t: 0\nBogoMIPS\t: 50.00\n",
      // A part line before any implementer, numbers that are no numbers.
      "processor\t: 0\nCPU part\t: 0xd08\n",
      "CPU implementer\t: 0x4g\nCPU part\t: 0xd08\n",
      "CPU implementer\t: 0x41\nCPU part\t: \n",
      // IBM Z without a machine type.
      "vendor_id       : IBM/S390\nprocessor 0: version = FF,  identification = 0E1F38\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CpuModelOf(text), "");
  }
  EXPECT_EQ(CpuInfoFamily("processor\t: 0\nBogoMIPS\t: 50.00\n"), CpuFamily::kUnknown);
}

TEST(CpuIdentity, UnknownImplementerIsNamedByItsNumber) {
  EXPECT_EQ(CpuModelOf("CPU implementer\t: 0x6d\nCPU part\t: 0xd49\n"),
            "implementer 0x6d part 0xd49");
}

TEST(CpuIdentity, MachineNamesOfUname) {
  const std::pair<const char*, CpuFamily> cases[] = {
      {"x86_64", CpuFamily::kX86},      {"i686", CpuFamily::kX86},
      {"aarch64", CpuFamily::kArm},     {"armv7l", CpuFamily::kArm},
      {"s390x", CpuFamily::kS390},      {"riscv64", CpuFamily::kUnknown},
      {"ppc64le", CpuFamily::kUnknown}, {"", CpuFamily::kUnknown},
  };
  for (const auto& [machine, family] : cases) {
    EXPECT_EQ(MachineFamily(machine), family) << machine;
  }
}

TEST(Emulation, ProgramAndProcessorOfDifferentFamiliesMeanAnEmulator) {
  struct Case {
    const char* machine;
    const char* fixture;
    bool emulated;
  };
  const Case cases[] = {
      {"aarch64", "x86-amd.txt", true},    {"s390x", "x86-amd.txt", true},
      {"x86_64", "neoverse-n1.txt", true}, {"aarch64", "neoverse-n1.txt", false},
      {"s390x", "s390x-z15.txt", false},   {"x86_64", "x86-amd.txt", false},
      {"riscv64", "x86-amd.txt", false},  // a machine the rule does not know
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksEmulated(c.machine, Fixture(c.fixture)), c.emulated)
        << c.machine << " on " << c.fixture;
  }
  // Nothing to go by: never "emulated".
  EXPECT_FALSE(LooksEmulated("aarch64", ""));
}

class CpuFilesRoot : public FakeRoot {};

TEST_F(CpuFilesRoot, CpuModelReadsCpuinfoAndEitherDeviceTreeModel) {
  Write("proc/cpuinfo", Fixture("neoverse-n1.txt"));
  EXPECT_EQ(CpuModel(root_), "ARM Neoverse-N1");
  Write("proc/cpuinfo", Fixture("apple-unlisted-part.txt"));
  EXPECT_EQ(CpuModel(root_), "Apple part 0x024");
  // The device tree's strings end with a NUL byte.
  Write("sys/firmware/devicetree/base/model", std::string("Pine64 RockPro64 v2.1\0", 22));
  EXPECT_EQ(CpuModel(root_), "Pine64 RockPro64 v2.1");
  Write("proc/device-tree/model", std::string("Raspberry Pi 5 Model B Rev 1.0\0", 31));
  EXPECT_EQ(CpuModel(root_), "Raspberry Pi 5 Model B Rev 1.0");
  Write("proc/cpuinfo", Fixture("s390x-z15.txt"));
  EXPECT_EQ(CpuModel(root_), "IBM/S390 machine 8561");
}

TEST_F(CpuFilesRoot, EmulationIsReadFromThisProgramAndTheRootsCpuinfo) {
  // The fixture of a family other than this program's, and its own.
#if defined(__x86_64__) || defined(__i386__)
  const char* other = "neoverse-n1.txt";
  const char* own = "x86-amd.txt";
#elif defined(__aarch64__) || defined(__arm__)
  const char* other = "x86-amd.txt";
  const char* own = "neoverse-n1.txt";
#elif defined(__s390__)
  const char* other = "x86-amd.txt";
  const char* own = "s390x-z15.txt";
#else
  GTEST_SKIP() << "no cpuinfo fixture for this architecture";
  const char* other = "";
  const char* own = "";
#endif
  Write("proc/cpuinfo", Fixture(other));
  EXPECT_TRUE(RunsUnderEmulation(root_));
  Write("proc/cpuinfo", Fixture(own));
  EXPECT_FALSE(RunsUnderEmulation(root_));
  Remove("proc/cpuinfo");
  EXPECT_FALSE(RunsUnderEmulation(root_));
}

}  // namespace
