// Speed of the shell's services on the real MainWindow (offscreen platform).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/form_numbers.h"
#include "app/startup.h"
#include "app/window_services.h"

namespace {

// The call the CPU test makes after every sample value: nothing waits, so it
// must cost next to nothing. About once a millisecond the ticker lets a call
// through to Qt, which is part of the figure.
void BM_ProcessEventsIdle(benchmark::State& state) {
  for (auto _ : state) ProcessEvents();
}
BENCHMARK(BM_ProcessEventsIdle);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  InitWindowServices();
  LoadWindow(form::MainWindow);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return ShutDown();
}
