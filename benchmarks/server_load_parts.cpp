// Where an upload's time goes in the results server, part by part, to read
// beside benchmarks/server_load.sh's figures: reading an upload body through
// the server's reader (a median body of 10-s runs, and one of 60-s runs),
// and computing and decoding the figures of a group of the largest size the
// load benchmark's population makes (about 3,400 results of 100,000).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchmarks/server_load_population.h"
#include "server/group_figures.h"
#include "server/upload.h"

namespace {

// The body of a one-thread result of three runs of `seconds`, as most
// uploads are.
std::string OneThreadBody(int32_t seconds) {
  LoadPopulation population(5);
  for (;;) {
    const LoadPopulation::Made made = population.Next(seconds);
    if (made.record.options.threads == 1 && made.record.options.runs == 3)
      return LoadPopulation::Body(made);
  }
}

void BM_ReadUpload(benchmark::State& state) {
  const std::string body = OneThreadBody(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadUploadedResult(body));
  state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ReadUpload)->Arg(10)->Arg(60);

std::vector<GroupScore> GroupOf(int64_t count) {
  std::vector<GroupScore> scores;
  for (int64_t i = 0; i < count; ++i)
    scores.push_back({10.0 + 0.001 * static_cast<double>((i * 7919) % 1000), i % 17 != 0});
  return scores;
}

void BM_ComputeGroupFigures(benchmark::State& state) {
  const std::vector<GroupScore> scores = GroupOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ComputeGroupFigures(scores));
}
BENCHMARK(BM_ComputeGroupFigures)->Arg(100)->Arg(3400);

void BM_DecodeGroupFigures(benchmark::State& state) {
  const std::string text = ComputeGroupFigures(GroupOf(state.range(0))).text;
  for (auto _ : state) benchmark::DoNotOptimize(DecodeGroupFigures(text));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DecodeGroupFigures)->Arg(3400);

}  // namespace

BENCHMARK_MAIN();
