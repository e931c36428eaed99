// Which results rank together: CPU model names as vendors and kernels write
// them, normalised, and the group key's parts.
#include <gtest/gtest.h>

#include "server/groups.h"

namespace {

// A raw model string and the exact text NormalisedCpuModel must return for it.
struct ModelCase {
  const char* model;
  const char* normalised;
};

// The rows show lower-casing, removal of (R), (TM), the word CPU and the "@ clock" tail, collapsed
// and trimmed spaces, "Core(TM)2" joining into "core2", AMD's "Processor" kept, and empty input
// left empty.
TEST(GroupsTest, CpuModelsAreNormalised) {
  const ModelCase cases[] = {
      {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "intel core i7-8700"},
      {"  intel  core  I7-8700   CPU", "intel core i7-8700"},
      {"Intel(R) Xeon(R) Gold 6248R CPU @ 3.00GHz", "intel xeon gold 6248r"},
      {"AMD Ryzen 7 5800X 8-Core Processor", "amd ryzen 7 5800x 8-core processor"},
      {"AMD EPYC 7B13", "amd epyc 7b13"},
      {"Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz", "intel core2 duo e8400"},
      {"Neoverse-N1", "neoverse-n1"},
      {"Intel(R) Pentium(R) CPU G4560 @3.50GHz", "intel pentium g4560"},
      {"", ""},
  };
  for (const ModelCase& c : cases) EXPECT_EQ(NormalisedCpuModel(c.model), c.normalised) << c.model;
}

// The expected key joins the normalised model (spaces as hyphens), architecture, threads with "t",
// "whole", the workload with "/" as "_", the version and "metal" for hypervisor false.
TEST(GroupsTest, TheKeyTellsEveryPartOfTheGroupApart) {
  StoredResult result;
  result.cpu_model = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  result.architecture = "x86_64";
  result.threads = 12;
  result.workload = "zorvandi-round/1";
  result.version = "0.1.0";
  result.hypervisor = false;
  const std::string key = GroupKeyOf(result);
  EXPECT_EQ(key, "intel-core-i7-8700:x86_64:12t:whole:zorvandi-round_1:0.1.0:metal");
  StoredResult other = result;
  // The same model written differently must land in the same group.
  other.cpu_model = "INTEL CORE i7-8700 CPU";
  EXPECT_EQ(GroupKeyOf(other), key);
  const auto differs = [&](auto change) {
    StoredResult changed = result;
    change(changed);
    return GroupKeyOf(changed) != key;
  };
  EXPECT_TRUE(differs([](StoredResult& r) { r.hypervisor = true; }));
  // An unknown hypervisor forms its own group, apart from false.
  EXPECT_TRUE(differs([](StoredResult& r) { r.hypervisor.reset(); }));
  EXPECT_TRUE(differs([](StoredResult& r) { r.per_core = true; }));
  EXPECT_TRUE(differs([](StoredResult& r) { r.threads = 1; }));
  EXPECT_TRUE(differs([](StoredResult& r) { r.architecture = "aarch64"; }));
  EXPECT_TRUE(differs([](StoredResult& r) { r.version = "0.2.0"; }));
  EXPECT_TRUE(differs([](StoredResult& r) { r.workload = "zorvandi-round/2"; }));
  // Nothing a path, query or fragment would take apart.
  other.cpu_model = "Weird/CPU?#% name";
  // The key must hold none of / ? # % or space, so it can sit in a URL path as it is.
  EXPECT_EQ(GroupKeyOf(other).find_first_of("/?#% "), std::string::npos) << GroupKeyOf(other);
}

}  // namespace
