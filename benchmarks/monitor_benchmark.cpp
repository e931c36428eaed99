// What zorvandi-bench's run health costs the rounds: the sampler that reads
// the CPUs' clock a few times a second, the readings of /proc and /sys
// before and after a run, and the round times kept per round.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "measure/health.h"
#include "measure/round_times.h"
#include "measure/runner.h"
#include "measure/speed_probe.h"

namespace {

// A root whose /proc is the real one and whose /sys holds a cpufreq file for
// every CPU, so that the sampler reads a file per round thread as it does
// on a machine with cpufreq (this one may have none).
std::filesystem::path MonitoredRoot() {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "zorvandi-monitor";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::filesystem::create_directory_symlink("/proc", root / "proc");
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned cpu = 0; cpu < cpus; ++cpu) {
    const std::filesystem::path folder =
        root / "sys/devices/system/cpu" / ("cpu" + std::to_string(cpu)) / "cpufreq";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "scaling_cur_freq") << "2994000\n";
  }
  return root;
}

// One sampling pass of the sampler for one round thread.
void BM_SampleClock(benchmark::State& state) {
  ClockSampler sampler(MonitoredRoot());
  const std::vector<int32_t> cpus = {0};
  for (auto _ : state) sampler.Sample(cpus);
  state.SetLabel("one pass per 250 ms");
}
BENCHMARK(BM_SampleClock)->Unit(benchmark::kMicrosecond);

// What the round loop adds to each round for the monitoring: the round's
// end reading, its time kept, the CPU it ran on noted, the stop flag read,
// and a probe reading kept (the probe itself is timed by
// speed_probe_benchmark).
void BM_RoundBookkeeping(benchmark::State& state) {
  std::vector<double> round_ms;
  round_ms.reserve(1 << 20);
  std::vector<SpeedReading> readings;
  readings.reserve(1 << 20);
  std::atomic<int32_t> cpu{-1};
  std::atomic<int> stop{0};
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now();
    round_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    readings.push_back(SpeedReading{round_ms.back(), 3.5});
    cpu.store(sched_getcpu(), std::memory_order_relaxed);
    benchmark::DoNotOptimize(stop.load(std::memory_order_relaxed));
    start = end;
    if (round_ms.size() == round_ms.capacity()) {
      round_ms.clear();
      readings.clear();
    }
  }
  state.SetLabel("once per round");
}
BENCHMARK(BM_RoundBookkeeping)->Unit(benchmark::kNanosecond);

// The readings before and after a run, and the verdict.
void BM_SnapshotsAndVerdict(benchmark::State& state) {
  const std::filesystem::path root = MonitoredRoot();
  RunResult result;
  result.threads.resize(1);
  result.threads[0].round_ms.assign(1200, 50.0);
  result.threads[0].wall_ms = 60000.0;
  result.threads[0].cpu_ms = 59900.0;
  for (int round = 1; round <= 1200; ++round) {
    result.threads[0].speed_readings.push_back(SpeedReading{round * 50.0, 3.5});
  }
  const std::vector<double> mhz(240, 2994.0);
  for (auto _ : state) {
    const HealthSnapshot before = TakeHealthSnapshot(root);
    const HealthSnapshot after = TakeHealthSnapshot(root);
    benchmark::DoNotOptimize(JudgeHealth(MeasureHealth(before, after, mhz, result)));
  }
  state.SetLabel("once per run");
}
BENCHMARK(BM_SnapshotsAndVerdict)->Unit(benchmark::kMicrosecond);

// Whole one-second runs of one round thread, alternately with the sampler
// at 4 Hz and the readings before and after, and without them; the round
// times of each side are compared. The machine's speed drifts by several per
// cent over seconds, so the two sides alternate within one benchmark. The
// probe after each round runs on both sides, outside the rounds' times.
void BM_RoundWithAndWithoutMonitoring(benchmark::State& state) {
  const std::filesystem::path root = MonitoredRoot();
  RunConfig config;
  config.seconds = 1;
  config.seed = 1;
  std::vector<double> monitored;
  std::vector<double> bare;
  for (auto _ : state) {
    {
      ClockSampler sampler(root);
      RunConfig with = config;
      with.sample = [&sampler](std::span<const int32_t> cpus) { sampler.Sample(cpus); };
      const HealthSnapshot before = TakeHealthSnapshot(root);
      const RunResult result = RunBenchmark(with);
      const HealthSnapshot after = TakeHealthSnapshot(root);
      benchmark::DoNotOptimize(JudgeHealth(MeasureHealth(before, after, sampler.Mhz(), result)));
      const auto& times = result.threads[0].round_ms;
      monitored.insert(monitored.end(), times.begin(), times.end());
    }
    {
      const RunResult result = RunBenchmark(config);
      const auto& times = result.threads[0].round_ms;
      bare.insert(bare.end(), times.begin(), times.end());
    }
  }
  const double monitored_ms = *Percentile(monitored, 50.0);
  const double bare_ms = *Percentile(bare, 50.0);
  state.counters["monitored_ms"] = monitored_ms;
  state.counters["bare_ms"] = bare_ms;
  state.counters["cost_pct"] = 100.0 * (monitored_ms / bare_ms - 1.0);
}
BENCHMARK(BM_RoundWithAndWithoutMonitoring)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

}  // namespace
