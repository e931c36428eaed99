// Speed of the shell's services on the real MainWindow (offscreen platform).
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <chrono>
#include <cstdlib>

#include "app/event_loop.h"
#include "app/form_description.h"
#include "app/form_numbers.h"
#include "app/shell_state.h"
#include "app/shut_down.h"
#include "app/startup.h"
#include "app/vector_state.h"
#include "bench/byte_set.h"
#include "bench/host.h"
#include "bench/sample_block.h"
#include "bench/single_core_run.h"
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

// What the window's event handling and output cost a round: each iteration
// runs a few rounds with the shell's host (marks into the real box,
// ProcessEvents as the step), then as many with a host that does nothing, and
// times each side. This machine's speed drifts by several per cent over
// seconds, so the two sides alternate within one benchmark.
//
// The bare side starts as a process that never ran Qt, with the upper halves
// of the AVX registers clear. Qt's paint can leave them in use and nothing in
// a round clears them, so otherwise the bare side would inherit whatever the
// window's side left: a shell that forgot to clear them cost the window 9 %
// here, and without this reset both sides showed the same slow time.
//
// The argument is the number of marks already in the box: the line of marks
// is one text block, laid out again on every append, so the cost grows
// towards the end of a minute (about 1000 rounds).
constexpr int kRoundsPerSide = 4;

void BM_WindowRoundCost(benchmark::State& state) {
  FormWindow* main_window = FindWindow(Shell().form, form::MainWindow);
  FormItem* item = main_window != nullptr ? FindControl(*main_window, form::编辑框1) : nullptr;
  auto* box = item != nullptr ? qobject_cast<QPlainTextEdit*>(item->live.data()) : nullptr;
  if (box == nullptr) {
    state.SkipWithError("no output box in the window");
    return;
  }
  box->clear();
  for (int64_t i = 0; i < state.range(0); ++i) g_window_host->append_text(kProgressMark);
  ProcessEvents();

  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  using Clock = std::chrono::steady_clock;
  Clock::duration in_window{};
  Clock::duration bare{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    SetBenchHost(g_window_host);
    for (int i = 0; i < kRoundsPerSide; ++i) RunRound(block, buffer, current_bytes);
    const Clock::time_point middle = Clock::now();
    SetBenchHost(&kNoWindowHost);
    ClearUpperVectorState();
    for (int i = 0; i < kRoundsPerSide; ++i) RunRound(block, buffer, current_bytes);
    bare += Clock::now() - middle;
    in_window += middle - start;
  }
  SetBenchHost(g_window_host);

  const auto ms = [&](Clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() /
           static_cast<double>(state.iterations() * kRoundsPerSide);
  };
  state.counters["window_ms"] = ms(in_window);
  state.counters["bare_ms"] = ms(bare);
  state.counters["cost_pct"] = 100.0 * (ms(in_window) / ms(bare) - 1.0);
}
BENCHMARK(BM_WindowRoundCost)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(10);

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
