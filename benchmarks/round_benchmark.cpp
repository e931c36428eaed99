// One whole round of the CPU test, with an event step that does nothing: the
// round should cost no more than the sum of its steps' own benchmarks.
#include <benchmark/benchmark.h>

#include "bench/byte_set.h"
#include "bench/sample_block.h"
#include "bench/single_core_run.h"

namespace {

void BM_RunRound(benchmark::State& state) {
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;
  SeedRandom(1);
  for (auto _ : state) {
    RunRound(block, buffer, current_bytes);
    benchmark::DoNotOptimize(current_bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSampleCount} * 8);
}
BENCHMARK(BM_RunRound)->Unit(benchmark::kMillisecond);

}  // namespace
