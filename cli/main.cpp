// zorvandi-bench: the CPU round of the Zorvandi benchmark, headless, for
// benchmarking servers, comparing machines and testing overclocks.
#include <string>
#include <vector>

#include "bench/memory.h"
#include "cli/bench_command.h"

int main(int argc, char** argv) {
  KeepLargeBlocksInHeap();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunBenchCommand(args, ProcessEnvironment());
}
