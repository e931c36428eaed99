// What the effective-speed probe costs the run: one probe alone, and a probe
// after each whole round, the two timed alternately inside one benchmark so
// that the machine's drift weighs on both alike. The probe may take at most
// 0.2 % of a round; `probe_share_%` is that share.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/byte_set.h"
#include "bench/sample_block.h"
#include "bench/single_core_run.h"
#include "measure/speed_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void BM_ProbeSpeed(benchmark::State& state) {
  double speed = 0.0;
  for (auto _ : state) {
    speed = ProbeSpeed();
    benchmark::DoNotOptimize(speed);
  }
  state.counters["additions_per_ns"] = speed;
}
BENCHMARK(BM_ProbeSpeed)->Unit(benchmark::kMicrosecond);

void BM_RoundThenProbe(benchmark::State& state) {
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  double round_ms = 0.0;
  double probe_ms = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    RunRound(block, buffer, current_bytes);
    benchmark::DoNotOptimize(current_bytes.data());
    const Clock::time_point between = Clock::now();
    benchmark::DoNotOptimize(ProbeSpeed());
    const Clock::time_point end = Clock::now();
    round_ms += MsSince(start, between);
    probe_ms += MsSince(between, end);
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["round_ms"] = round_ms / rounds;
  state.counters["probe_us"] = probe_ms * 1000.0 / rounds;
  state.counters["probe_share_%"] = round_ms > 0.0 ? probe_ms / round_ms * 100.0 : 0.0;
}
BENCHMARK(BM_RoundThenProbe)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
