#include "measure/runner.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <latch>
#include <mutex>
#include <thread>

#include "bench/byte_set.h"
#include "bench/sample_block.h"
#include "bench/score.h"
#include "bench/text.h"
#include "bench/timed_rounds.h"
#include "bench/uptime.h"
#include "measure/cpu_affinity.h"
#include "measure/run_clock.h"

namespace {

// What the round threads share with the thread that started them.
struct Shared {
  explicit Shared(int32_t threads) : start_gate(threads + 1) {}

  std::latch start_gate;             // every round thread and the caller
  std::atomic<bool> abandon{false};  // set when not every thread could start
  std::mutex mutex;
  std::condition_variable finished_changed;
  int32_t finished = 0;  // guarded by mutex
};

// One per thread, apart from its neighbours so that the round counters the
// progress line reads do not share a cache line.
struct alignas(64) ThreadSlot {
  std::atomic<int32_t> rounds_done{0};
  std::atomic<int32_t> cpu{-1};  // the CPU of the thread's latest round
  ThreadResult result;
};

// Room for the round times of a run at up to 100 rounds a second (rounds of
// 10 ms, where a current CPU takes some 50), so that the vector does not
// grow while the rounds run; a faster machine only makes it grow now and
// then, between two rounds.
std::size_t RoundTimeCapacity(int32_t seconds) {
  return static_cast<std::size_t>(std::min<int64_t>(int64_t{seconds} * 100, kRoundCap));
}

bool SameBytes(const ByteSet& bytes, const std::vector<uint8_t>& image) {
  return static_cast<std::size_t>(bytes.size()) == image.size() &&
         (image.empty() ||
          std::memcmp(bytes.data(), image.data(), static_cast<std::size_t>(bytes.size())) == 0);
}

// Seeds the thread's generator (thread k: the base seed + k) and pins the
// thread to its CPU, if it has one; room for the round times is made first.
void PrepareThread(const RunConfig& config, int32_t index, int32_t (*uptime_ms)(),
                   ThreadResult& result) {
  const uint32_t base_seed = config.seed ? *config.seed : static_cast<uint32_t>(uptime_ms());
  result.seed = base_seed + static_cast<uint32_t>(index);
  SeedRandom(static_cast<int32_t>(result.seed));

  result.round_ms.reserve(RoundTimeCapacity(config.seconds));
  result.speed_readings.reserve(RoundTimeCapacity(config.seconds));

  if (!config.cpus.empty()) {
    const int32_t cpu = CpuForThread(config.cpus, index);
    result.pin_error = PinThisThreadToCpu(cpu);
    if (result.pin_error.empty()) result.pinned_cpu = cpu;
  }
}

// One thread's rounds: what they work on, and how each stage and round is
// timed and, with verification, checked.
class RoundLoop {
 public:
  RoundLoop(const RunConfig& config, int32_t index, ThreadSlot& slot)
      : config_(config), index_(index), slot_(slot), result_(slot.result) {}

  // Two clock reads per stage cost some tens of nanoseconds against a round
  // of tens of milliseconds, so timing the stages leaves the round's work as
  // it is. The second read keeps the verification copy and the hook out of
  // the next stage's time.
  void StageDone(RoundStage stage) {
    const RunClock::time_point now = RunClock::now();
    result_.stage_ms[static_cast<std::size_t>(stage)] +=
        std::chrono::duration<double, std::milli>(now - stage_start_).count();
    if (config_.verify && stage == RoundStage::kImage) {
      image_.assign(current_bytes_.data(), current_bytes_.data() + current_bytes_.size());
    }
    if (config_.round_hook) config_.round_hook(index_, round_number_, stage, current_bytes_);
    if (config_.verify && stage != RoundStage::kFill) Check(stage);
    stage_start_ = RunClock::now();
  }

  // The window's round, with an event step that does nothing.
  void Round(int32_t number) {
    round_number_ = number;
    saw_empty_ = false;
    stage_start_ = RunClock::now();
    const RunClock::time_point round_start = stage_start_;
    RunRoundSteps(
        block_, buffer_, current_bytes_, [] {},
        [this](RoundStage stage, const ByteSet&) { StageDone(stage); });
    round_end_ = RunClock::now();
    result_.round_ms.push_back(Milliseconds(round_end_ - round_start));
    // The probe runs after the round's end reading and before the next
    // round's start: the round's time holds none of it, and at some 20 µs
    // against a round of 50 ms it costs the score 0.04 %.
    result_.speed_readings.push_back(
        SpeedReading{Milliseconds(round_end_ - first_round_start_), ProbeSpeed()});
    slot_.cpu.store(sched_getcpu(), std::memory_order_relaxed);
    slot_.rounds_done.store(number, std::memory_order_relaxed);
  }

  // Runs the rounds for the configured seconds (a run of N seconds ends
  // once N * 1000 + 1 ms have passed) or until a stop request, and keeps
  // their times, CPU time and score.
  void Run(int32_t (*uptime_ms)()) {
    slot_.cpu.store(sched_getcpu(), std::memory_order_relaxed);
    const double cpu_start_ms = ThreadCpuMs();
    first_round_start_ = RunClock::now();
    round_end_ = first_round_start_;
    // A stop request (a signal number) is read once per round.
    auto stop_requested = [this] {
      return config_.stop != nullptr && config_.stop->load(std::memory_order_relaxed) != 0;
    };
    const TimedRounds run = RunTimedRounds(
        uptime_ms, static_cast<double>(config_.seconds) * 1000.0,
        [this](int32_t number) { Round(number); }, stop_requested);
    const double cpu_end_ms = ThreadCpuMs();
    result_.wall_ms = Milliseconds(round_end_ - first_round_start_);
    if (cpu_start_ms >= 0.0 && cpu_end_ms >= 0.0) result_.cpu_ms = cpu_end_ms - cpu_start_ms;
    result_.elapsed_ms = run.elapsed_ms;
    result_.round_counter = run.round_counter;
    result_.rounds = std::min(run.round_counter, kRoundCap);
    result_.interrupted = run.stopped;
    // A run cut short by a stop request has no score.
    if (!result_.interrupted) {
      result_.score = MinuteScore(run.round_counter, run.elapsed_ms, config_.seconds);
    }
  }

  // The round's memory back before the thread says it has finished.
  void Release() {
    block_.Release();
    buffer_.Clear();
    current_bytes_ = ByteSet();
  }

 private:
  // With verification: after the round's last stage, an empty stage on the
  // way counts the round as empty, other bytes than the image as mismatched.
  void Check(RoundStage stage) {
    if (current_bytes_.empty()) saw_empty_ = true;
    if (stage != RoundStage::kDecrypt) return;
    if (saw_empty_) {
      ++result_.empty_rounds;
    } else if (!SameBytes(current_bytes_, image_)) {
      ++result_.mismatched_rounds;
    }
  }

  const RunConfig& config_;
  const int32_t index_;
  ThreadSlot& slot_;
  ThreadResult& result_;
  SampleBlock block_;
  FastByteBuffer buffer_;
  ByteSet current_bytes_;
  std::vector<uint8_t> image_;  // the round's byte image, kept for verification
  int32_t round_number_ = 0;    // the round that runs, for the hook
  bool saw_empty_ = false;
  RunClock::time_point first_round_start_;
  RunClock::time_point round_end_;
  RunClock::time_point stage_start_;
};

void RunRoundLoop(const RunConfig& config, int32_t index, Shared& shared, ThreadSlot& slot) {
  int32_t (*const uptime_ms)() = config.uptime_ms != nullptr ? config.uptime_ms : &GetUptimeMs;
  RoundLoop loop(config, index, slot);
  PrepareThread(config, index, uptime_ms, slot.result);
  shared.start_gate.arrive_and_wait();
  if (!shared.abandon.load()) loop.Run(uptime_ms);
  loop.Release();
  {
    const std::lock_guard lock(shared.mutex);
    ++shared.finished;
  }
  shared.finished_changed.notify_all();
}

}  // namespace

bool RunResult::Interrupted() const {
  return std::any_of(threads.begin(), threads.end(),
                     [](const ThreadResult& thread) { return thread.interrupted; });
}

int64_t RunResult::TotalRounds() const {
  int64_t total = 0;
  for (const ThreadResult& thread : threads) total += thread.rounds;
  return total;
}

double RunResult::TotalScore() const {
  double total = 0.0;
  for (const ThreadResult& thread : threads) total += thread.score;
  return total;
}

int64_t RunResult::FailedRounds() const {
  int64_t total = 0;
  for (const ThreadResult& thread : threads)
    total += thread.mismatched_rounds + thread.empty_rounds;
  return total;
}

std::array<double, kRoundStageCount> RunResult::MeanStageMs() const {
  std::array<double, kRoundStageCount> mean{};
  const int64_t rounds = TotalRounds();
  if (rounds == 0) return mean;
  for (const ThreadResult& thread : threads) {
    for (std::size_t stage = 0; stage < mean.size(); ++stage) mean[stage] += thread.stage_ms[stage];
  }
  for (double& value : mean) value /= static_cast<double>(rounds);
  return mean;
}

RunResult RunBenchmark(const RunConfig& config) {
  const int32_t count = std::max(config.threads, 1);
  Shared shared(count);
  std::vector<ThreadSlot> slots(static_cast<std::size_t>(count));
  std::vector<std::thread> workers;
  workers.reserve(slots.size());
  try {
    for (int32_t index = 0; index < count; ++index) {
      workers.emplace_back(RunRoundLoop, std::cref(config), index, std::ref(shared),
                           std::ref(slots[static_cast<std::size_t>(index)]));
    }
  } catch (...) {
    // Let the threads that did start through the gate, and stop them there.
    shared.abandon.store(true);
    shared.start_gate.count_down(count - static_cast<int32_t>(workers.size()) + 1);
    for (std::thread& worker : workers) worker.join();
    throw;
  }

  shared.start_gate.arrive_and_wait();
  if (config.progress || config.sample) {
    const RunClock::time_point start = RunClock::now();
    const auto interval = std::chrono::milliseconds(std::max(config.progress_interval_ms, 1));
    std::vector<int32_t> cpus(slots.size(), -1);
    if (config.progress) config.progress(0, 0.0);
    std::unique_lock lock(shared.mutex);
    while (!shared.finished_changed.wait_for(lock, interval,
                                             [&] { return shared.finished == count; })) {
      lock.unlock();
      int64_t rounds = 0;
      for (std::size_t index = 0; index < slots.size(); ++index) {
        rounds += slots[index].rounds_done.load(std::memory_order_relaxed);
        cpus[index] = slots[index].cpu.load(std::memory_order_relaxed);
      }
      if (config.progress) config.progress(rounds, Milliseconds(RunClock::now() - start));
      if (config.sample) config.sample(cpus);
      lock.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();

  RunResult result;
  result.threads.reserve(slots.size());
  for (const ThreadSlot& slot : slots) result.threads.push_back(slot.result);
  return result;
}
