// Speed of the shell's services on the real MainWindow (offscreen platform).
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/event_loop.h"
#include "app/form_description.h"
#include "app/form_numbers.h"
#include "app/run_history.h"
#include "app/shell_state.h"
#include "app/shut_down.h"
#include "app/startup.h"
#include "app/vector_state.h"
#include "bench/byte_set.h"
#include "bench/host.h"
#include "bench/sample_block.h"
#include "bench/single_core_run.h"
#include "bench/uptime.h"
#include "measure/statistics.h"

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

// What the window's event handling and output cost a round. Each iteration
// runs four rounds, window, bare, bare, window: the window side with the
// shell's host (marks into the real box, ProcessEvents as the step), the bare
// side with a host that does nothing and with no event ticker running, as in
// zorvandi-bench. This machine's speed drifts by several per cent over
// seconds and has stretches of slow rounds, so the sides alternate round by
// round, and cost_pct is the median over the iterations of the window side's
// time against the bare side's (cpu_cost_pct the same from the thread's CPU
// time); window_ms and bare_ms are plain means.
//
// The bare side starts as a process that never ran Qt, with the upper halves
// of the AVX registers clear. Qt's paint can leave them in use and nothing in
// a round clears them, so otherwise the bare side would inherit whatever the
// window's side left: a shell that forgot to clear them cost the window 9 %
// here, and without this reset both sides showed the same slow time.
//
// The argument is the number of marks already in the box. The line of marks
// is one paragraph; when the toolkit laid it out whole on every append, the
// cost grew with the marks (1.8 % with none, 13 % with 12000). A minute holds
// about 1000 rounds here and twice that on a CPU twice as fast, and runs
// accumulate, so the arguments reach well past one minute's marks.
//
// The benchmark runs offscreen unless QT_QPA_PLATFORM says otherwise; under
// a real X server (QT_QPA_PLATFORM=xcb) the figure includes the X paint path.

// CPU time of the calling thread, in milliseconds. While other programs
// compete for the CPU, wall time counts their share too, on either side at
// random; the thread's own CPU time does not.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Empties the output box and fills it with `marks` marks; false when the
// window has no output box.
bool PrepareOutputBox(int64_t marks) {
  FormWindow* main_window = FindWindow(Shell().form, form::MainWindow);
  FormItem* item = main_window != nullptr ? FindControl(*main_window, form::编辑框1) : nullptr;
  auto* box = item != nullptr ? qobject_cast<QPlainTextEdit*>(item->live.data()) : nullptr;
  if (box == nullptr) return false;
  box->clear();
  for (int64_t i = 0; i < marks; ++i) g_window_host->append_text(kProgressMark);
  ProcessEvents();
  return true;
}

void BM_WindowRoundCost(benchmark::State& state) {
  if (!PrepareOutputBox(state.range(0))) {
    state.SkipWithError("no output box in the window");
    return;
  }

  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  struct Side {
    double wall_ms = 0;
    double cpu_ms = 0;
  };
  const auto run_round = [&](const BenchHost* host, Side& side) {
    if (host == &kNoWindowHost) {
      // The ticker stops when the outermost event handler returns; the
      // window side's next ProcessEvents starts it again.
      RunEventHandler([] {});
      ClearUpperVectorState();
    }
    SetBenchHost(host);
    const double cpu_start = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    RunRound(block, buffer, current_bytes);
    side.wall_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    side.cpu_ms += ThreadCpuMs() - cpu_start;
  };
  std::vector<double> wall_ratios;
  std::vector<double> cpu_ratios;
  Side window_total;
  Side bare_total;
  for (auto _ : state) {
    Side window;
    Side bare;
    run_round(g_window_host, window);
    run_round(&kNoWindowHost, bare);
    run_round(&kNoWindowHost, bare);
    run_round(g_window_host, window);
    wall_ratios.push_back(window.wall_ms / bare.wall_ms);
    cpu_ratios.push_back(window.cpu_ms / bare.cpu_ms);
    window_total.wall_ms += window.wall_ms;
    bare_total.wall_ms += bare.wall_ms;
  }
  SetBenchHost(g_window_host);

  const double rounds_per_side = static_cast<double>(state.iterations() * 2);
  state.counters["window_ms"] = window_total.wall_ms / rounds_per_side;
  state.counters["bare_ms"] = bare_total.wall_ms / rounds_per_side;
  state.counters["cost_pct"] = 100.0 * (Median(wall_ratios) - 1.0);
  state.counters["cpu_cost_pct"] = 100.0 * (Median(cpu_ratios) - 1.0);
}
BENCHMARK(BM_WindowRoundCost)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Arg(12000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(20);

// The recorder's per-round step alone (app/run_history.h): one steady-clock
// reading, one stored number and, every 250 ms, a sample of the CPU's clock.
// Its time against a round of some 60 ms is its share of the minute.
void BM_HistoryRecordRound(benchmark::State& state) {
  RecordRunStart(1);
  int32_t round_counter = 0;
  for (auto _ : state) RecordRound(++round_counter);
  AbandonRun();
}
BENCHMARK(BM_HistoryRecordRound);

// What keeping the run for the history (app/run_history.h) adds to a round
// of the window: the monitored side runs the window's round and then the
// recorder's per-round step, as the core calls it (one steady-clock reading
// and one stored number, and now and then a sample of the CPU's clock); the
// other side runs the window's round alone. The sides alternate as in
// BM_WindowRoundCost, and cost_pct (cpu_cost_pct) is again the median of
// their ratios of wall (thread CPU) time. The sample of the clock falls due
// every 250 ms of both sides together, so the monitored side samples about
// twice as often as in a real run. On the shared 2-core machine under a load
// of 8 to 11, two passes gave medians of -1.3 % to +1.4 % (thread CPU time
// -1.0 % to +0.9 %), scattered around 0 by the load: the step itself
// (BM_HistoryRecordRound) takes 45 to 65 ns of CPU, about a millionth of a
// round.
void BM_HistoryMonitorCost(benchmark::State& state) {
  if (!PrepareOutputBox(state.range(0))) {
    state.SkipWithError("no output box in the window");
    return;
  }
  SetBenchHost(g_window_host);
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  RecordRunStart(1);
  int32_t round_counter = 0;
  struct Side {
    double wall_ms = 0;
    double cpu_ms = 0;
  };
  const auto run_round = [&](bool monitored, Side& side) {
    const double cpu_start = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    RunRound(block, buffer, current_bytes);
    if (monitored) RecordRound(++round_counter);
    side.wall_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    side.cpu_ms += ThreadCpuMs() - cpu_start;
  };
  std::vector<double> wall_ratios;
  std::vector<double> cpu_ratios;
  Side monitored_total;
  Side plain_total;
  for (auto _ : state) {
    Side monitored;
    Side plain;
    run_round(true, monitored);
    run_round(false, plain);
    run_round(false, plain);
    run_round(true, monitored);
    wall_ratios.push_back(monitored.wall_ms / plain.wall_ms);
    cpu_ratios.push_back(monitored.cpu_ms / plain.cpu_ms);
    monitored_total.wall_ms += monitored.wall_ms;
    plain_total.wall_ms += plain.wall_ms;
  }
  AbandonRun();

  const double rounds_per_side = static_cast<double>(state.iterations() * 2);
  state.counters["monitored_ms"] = monitored_total.wall_ms / rounds_per_side;
  state.counters["plain_ms"] = plain_total.wall_ms / rounds_per_side;
  state.counters["cost_pct"] = 100.0 * (Median(wall_ratios) - 1.0);
  state.counters["cpu_cost_pct"] = 100.0 * (Median(cpu_ratios) - 1.0);
}
BENCHMARK(BM_HistoryMonitorCost)->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(20);

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless the caller chose a platform (see BM_WindowRoundCost).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitWindowServices();
  LoadWindow(form::MainWindow);
  g_window_host = &CurrentBenchHost();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return ShutDown();
}
