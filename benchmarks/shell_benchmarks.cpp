// Speed of the shell's services on the real MainWindow (offscreen platform).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/form_numbers.h"
#include "app/startup.h"
#include "app/window_services.h"
#include "bench/byte_set.h"
#include "bench/host.h"
#include "bench/sample_block.h"
#include "bench/single_core_test.h"
#include "bench/uptime.h"

namespace {

// The call the CPU test makes after every sample value: nothing waits, so it
// must cost next to nothing. About once a millisecond the ticker lets a call
// through to Qt, which is part of the figure.
void BM_ProcessEventsIdle(benchmark::State& state) {
  for (auto _ : state) ProcessEvents();
}
BENCHMARK(BM_ProcessEventsIdle);

// The host the shell installs: marks go to the real output box, the event
// step is ProcessEvents.
const BenchHost* g_window_host = nullptr;
const BenchHost kNoWindowHost{[](std::string_view) {}, [] {}, &GetUptimeMs};

// One whole round with the window's host against the same round with a host
// that does nothing: the difference is what the window's event handling and
// output cost the score. Run with --benchmark_enable_random_interleaving and
// repetitions, since the two share one process, one heap and one machine state.
void RunRounds(benchmark::State& state, const BenchHost* host) {
  SetBenchHost(host);
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  for (auto _ : state) RunRound(block, buffer, current_bytes);
  SetBenchHost(g_window_host);
}
void BM_RunRoundInWindow(benchmark::State& state) { RunRounds(state, g_window_host); }
void BM_RunRoundWithoutWindow(benchmark::State& state) { RunRounds(state, &kNoWindowHost); }
BENCHMARK(BM_RunRoundInWindow)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RunRoundWithoutWindow)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  InitWindowServices();
  LoadWindow(form::MainWindow);
  g_window_host = &CurrentBenchHost();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return ShutDown();
}
