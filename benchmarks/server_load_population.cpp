#include "benchmarks/server_load_population.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <functional>
#include <numbers>

#include "bench/score.h"
#include "results/result_json.h"

namespace {

// A CPU model as /proc/cpuinfo names it, with its machines' CPUs and cores,
// the score of one thread (rounds per minute / 100), how often it turns up
// and the share of its results that ran in a virtual machine.
struct KnownModel {
  const char* name;
  const char* architecture;
  int32_t cpus;
  int32_t cores;
  double thread_score;
  double weight;
  double virtual_share;
};

constexpr std::array kModels{
    KnownModel{"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "x86_64", 12, 6, 11.0, 10, 0.05},
    KnownModel{"AMD Ryzen 5 3600 6-Core Processor", "x86_64", 12, 6, 10.8, 9, 0.03},
    KnownModel{"Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz", "x86_64", 12, 6, 10.5, 8, 0.03},
    KnownModel{"AMD Ryzen 7 5800X 8-Core Processor", "x86_64", 16, 8, 14.5, 8, 0.03},
    KnownModel{"AMD Ryzen 5 5600X 6-Core Processor", "x86_64", 12, 6, 14.0, 8, 0.03},
    KnownModel{"12th Gen Intel(R) Core(TM) i5-12400", "x86_64", 12, 6, 14.0, 7, 0.03},
    KnownModel{"Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", "x86_64", 8, 4, 8.5, 6, 0.02},
    KnownModel{"AMD EPYC 7763 64-Core Processor", "x86_64", 256, 128, 10.5, 6, 0.6},
    KnownModel{"Intel(R) Xeon(R) Gold 6248 CPU @ 2.50GHz", "x86_64", 80, 40, 9.5, 6, 0.5},
    KnownModel{"12th Gen Intel(R) Core(TM) i7-12700K", "x86_64", 20, 12, 15.0, 6, 0.02},
    KnownModel{"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", "x86_64", 56, 28, 7.5, 5, 0.4},
    KnownModel{"Cortex-A72", "aarch64", 4, 4, 3.5, 5, 0.0},
    KnownModel{"13th Gen Intel(R) Core(TM) i9-13900K", "x86_64", 32, 24, 17.5, 4, 0.02},
    KnownModel{"Intel Xeon Processor (Cascadelake)", "x86_64", 8, 4, 9.0, 4, 1.0},
    KnownModel{"AMD Ryzen 9 7950X 16-Core Processor", "x86_64", 32, 16, 18.0, 3, 0.02},
    KnownModel{"AMD Ryzen 7 PRO 4750U with Radeon Graphics", "x86_64", 16, 8, 10.0, 3, 0.02},
    KnownModel{"Neoverse-N1", "aarch64", 64, 64, 7.0, 3, 0.8},
    KnownModel{"AMD EPYC 7B13", "x86_64", 8, 4, 11.5, 2, 1.0},
    KnownModel{"Intel(R) Celeron(R) N4020 CPU @ 1.10GHz", "x86_64", 2, 2, 4.0, 2, 0.0},
    KnownModel{"Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz", "x86_64", 8, 4, 12.0, 2, 1.0},
};

// The stages' shares of a round, from a measured round of 52 ms: 1 + 0.25 +
// 8.75 + 33 + 0.75 + 8.25.
constexpr std::array<double, kRoundStageCount> kStageShares{1.0 / 52,  0.25 / 52, 8.75 / 52,
                                                            33.0 / 52, 0.75 / 52, 8.25 / 52};

constexpr double kRunNoise = 0.03;
constexpr double kVirtualRunNoise = 0.045;
constexpr double kMachineSpread = 0.04;
constexpr double kVirtualSlowdown = 0.95;
constexpr double kDisturbedShare = 0.06;
constexpr double kOutlierShare = 0.005;
constexpr double kRoundJitter = 0.01;

// The score of `threads` threads on a machine of `model`: full threads on
// the cores, a quarter of one on each second hardware thread, and a little
// lost to the shared memory as threads are added.
double MachineScore(const KnownModel& model, int32_t threads) {
  const int32_t on_cores = std::min(threads, model.cores);
  const double threads_worth = on_cores + 0.25 * (threads - on_cores);
  return model.thread_score * threads_worth * (1.0 - 0.02 * std::log2(threads));
}

// One thread's run at `thread_score`: rounds until `seconds` have passed,
// each a little off the mean, and the score the command would give it.
ThreadResult MadeThread(double thread_score, int32_t seconds, uint32_t seed,
                        const std::function<double()>& normal) {
  ThreadResult thread;
  thread.seed = seed;
  const double round_ms = 600.0 / thread_score;
  while (thread.elapsed_ms < seconds * 1000.0) {
    const double this_round = round_ms * std::max(0.5, 1.0 + kRoundJitter * normal());
    thread.round_ms.push_back(this_round);
    thread.elapsed_ms += this_round;
  }
  thread.rounds = static_cast<int32_t>(thread.round_ms.size());
  thread.round_counter = thread.rounds;
  thread.score = MinuteScore(thread.round_counter, thread.elapsed_ms, seconds);
  for (std::size_t stage = 0; stage < kRoundStageCount; ++stage)
    thread.stage_ms[stage] = kStageShares[stage] * thread.elapsed_ms;
  thread.cpu_ms = thread.elapsed_ms * 0.995;
  thread.wall_ms = thread.elapsed_ms;
  return thread;
}

}  // namespace

double LoadPopulation::Normal() {
  // Box–Muller on std::mt19937_64, whose sequence the standard fixes, so
  // every toolchain makes the same population.
  const double radius = std::sqrt(-2.0 * std::log(1.0 - Uniform()));
  return radius * std::cos(2.0 * std::numbers::pi * Uniform());
}

std::size_t LoadPopulation::PickModel() {
  double total = 0;
  for (const KnownModel& model : kModels) total += model.weight;
  double pick = Uniform() * total;
  for (std::size_t index = 0; index < kModels.size(); ++index) {
    pick -= kModels[index].weight;
    if (pick < 0) return index;
  }
  return kModels.size() - 1;
}

LoadPopulation::Made LoadPopulation::Next(int32_t seconds) {
  const KnownModel& model = kModels[PickModel()];
  Made made;
  const bool hypervisor = Uniform() < model.virtual_share;
  made.record.platform = {model.architecture, hypervisor};
  // A virtual machine gets a few of the host's CPUs.
  const int32_t cpus = hypervisor ? std::min(model.cpus, 2 << (engine_() % 4)) : model.cpus;
  const int32_t cores = hypervisor ? cpus : std::min(cpus, model.cores);
  const double pick_threads = Uniform();
  const int32_t threads = pick_threads < 0.45  ? 1
                          : pick_threads < 0.8 ? cpus
                          : pick_threads < 0.9 ? cores
                                               : std::min(cpus, 2);
  const double pick_runs = Uniform();
  const int32_t runs = pick_runs < 0.5 ? 1 : pick_runs < 0.85 ? 3 : 5;

  double machine = 1.0 + kMachineSpread * Normal();
  if (hypervisor) machine *= kVirtualSlowdown;
  if (Uniform() < kOutlierShare) {
    const double kind = Uniform();
    machine *= kind < 0.4 ? 1.0 / 3.0 : kind < 0.8 ? 1.3 : 10.0;
  }
  const bool disturbed = Uniform() < kDisturbedShare;
  const int32_t disturbed_run = disturbed ? static_cast<int32_t>(engine_() % runs) : -1;
  const double noise = hypervisor ? kVirtualRunNoise : kRunNoise;

  ResultRecord& record = made.record;
  record.facts.version = Uniform() < 0.85 ? "0.1.0" : "0.2.0";
  record.facts.zlib_version = "1.2.13";
  record.facts.compiler = Uniform() < 0.7 ? "GCC 12.2.0" : "Clang 14.0.6";
  record.facts.cpu_model = model.name;
  record.facts.online_cpus = cpus;
  record.options.threads = threads;
  record.options.seconds = seconds;
  record.options.runs = runs;
  record.series.runs_requested = runs;
  const KnownModel scaled{model.name, model.architecture, cpus, cores, model.thread_score, 0, 0};
  const double machine_score = MachineScore(scaled, threads) * machine;
  const auto normal = [this] { return Normal(); };
  const auto seed = static_cast<uint32_t>(engine_());
  for (int32_t run = 0; run < runs; ++run) {
    const double lost = run == disturbed_run ? 0.6 + 0.3 * Uniform() : 1.0;
    const double run_score = machine_score * lost * std::max(0.5, 1.0 + noise * Normal());
    RunRecord made_run;
    for (int32_t thread = 0; thread < threads; ++thread) {
      made_run.result.threads.push_back(
          MadeThread(run_score / threads, seconds, seed + static_cast<uint32_t>(thread), normal));
      made_run.health.thread_cpu_share.push_back(run == disturbed_run ? 0.7 : 0.995);
    }
    made_run.health.other_busy_cpus = run == disturbed_run ? 1.4 : 0.05;
    if (run == disturbed_run) {
      made_run.verdict.clean = false;
      made_run.verdict.reasons = {
          "the round thread ran 70 % of the time: other programs used "
          "1.4 CPUs"};
    }
    record.series.runs.push_back(std::move(made_run));
  }
  // When and where it ran, as the command writes it: the server must keep
  // the day and drop the rest.
  const std::time_t year_ago = 1765584000;  // 2025-12-13
  record.started_at = year_ago + static_cast<std::time_t>(Uniform() * 365 * 86400);
  record.host.name = fmt::format("host-{}.example", engine_() % 100000);
  record.host.kernel =
      model.architecture == std::string_view("aarch64") ? "6.1.0-28-arm64" : "6.1.0-28-amd64";
  record.host.cpus = cpus > 1 ? fmt::format("0-{}", cpus - 1) : "0";
  if (Uniform() < 0.1) {
    record.host.node = fmt::format("c{}", engine_() % 1000);
    record.host.job_id = fmt::format("{}", 100000 + engine_() % 900000);
    record.host.step_id = "0";
  }
  return made;
}

std::string LoadPopulation::Body(const Made& made) {
  return nlohmann::json::parse(ResultJson(made.record)).dump();
}
