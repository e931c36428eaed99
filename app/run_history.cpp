#include "app/run_history.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "bench/timed_rounds.h"
#include "measure/host_facts.h"
#include "measure/run_clock.h"
#include "measure/runner.h"
#include "measure/system_info.h"
#include "results/history.h"
#include "results/machine_facts.h"
#include "results/result_json.h"

namespace {

// The clock of the round's CPU is sampled at the pace of the command's
// progress line.
constexpr auto kClockSampleInterval = std::chrono::milliseconds(250);
// Room for a minute of rounds of 10 ms, so that the list of round times
// does not grow while the rounds run (a current CPU takes some 60 ms).
constexpr std::size_t kRoundTimeCapacity = 6000;
// How long the program's end waits for the last record to be written.
constexpr auto kSaveWait = std::chrono::seconds(3);

constexpr const char* kSystemRoot = "/";

// The run in progress and the record being written. Only the window's
// thread touches it; the writing thread gets a copy of its run.
struct Recorder {
  std::optional<WindowRun> run;
  RunClock::time_point start;
  RunClock::time_point last_round_end;
  RunClock::time_point last_sample;
  double cpu_start_ms = -1.0;
  std::optional<ClockSampler> sampler;
  std::future<void> saving;
};

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

void SampleClock(Recorder& recorder) {
  const int32_t cpu = sched_getcpu();
  recorder.sampler->Sample(std::span<const int32_t>(&cpu, 1));
}

// A write beyond the file size limit (ulimit -f) raises SIGXFSZ, which would
// end the program. With the signal blocked the write fails with EFBIG
// instead, and AppendHistoryLine takes the partial line back off; the signal
// left pending is taken before the mask is restored.
void AppendWithoutSizeSignal(const std::filesystem::path& file, const std::string& line) {
  sigset_t size_signal;
  sigset_t previous;
  sigemptyset(&size_signal);
  sigaddset(&size_signal, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &size_signal, &previous);
  (void)AppendHistoryLine(file, line);
  const timespec no_wait{};
  while (sigtimedwait(&size_signal, nullptr, &no_wait) == SIGXFSZ) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Only a regular file is ours to append to: a pipe or a device in its place
// could hold the write up for good.
bool MayAppendTo(const std::filesystem::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

// Builds the record and appends its line; a history that cannot be written
// is passed over: the window has no place to say so.
void WriteRecord(const WindowRun& run, const HistoryLocation& location) {
  if (!location.error.empty() || !MayAppendTo(location.file)) return;
  ResultRecord record = WindowRecord(run, MachineFactsOf(kSystemRoot, OnlineCpuCount()));
  record.platform = MachinePlatformOf(kSystemRoot);
  record.host = ReadHostFacts([](const char* name) -> const char* { return std::getenv(name); });
  AppendWithoutSizeSignal(location.file, HistoryLine(record, std::time(nullptr)));
}

void WaitForSave(Recorder& recorder) {
  if (recorder.saving.valid()) recorder.saving.wait_for(kSaveWait);
}

// Hands the run to a thread of its own, so that neither building the record
// nor the disk holds up the window. The thread blocks every signal: they go
// to the window's thread as before.
void Save(Recorder& recorder, WindowRun run) {
  WaitForSave(recorder);
  const HistoryLocation location = HistoryFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  auto shared_run = std::make_shared<const WindowRun>(std::move(run));
  std::packaged_task<void()> task([shared_run, location] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    WriteRecord(*shared_run, location);
  });
  std::future<void> saving = task.get_future();
  try {
    std::thread(std::move(task)).detach();
    recorder.saving = std::move(saving);
  } catch (const std::system_error&) {
    // No thread to be had: write it here, after the run's last text all the
    // same.
    WriteRecord(*shared_run, location);
    recorder.saving = {};
  }
}

// The end of the run: its wall and CPU time and the counters after it.
void EndRun(Recorder& recorder) {
  WindowRun& run = *recorder.run;
  const double cpu_end_ms = ThreadCpuMs();
  run.wall_ms = Milliseconds(RunClock::now() - recorder.start);
  if (recorder.cpu_start_ms >= 0.0 && cpu_end_ms >= 0.0) {
    run.cpu_ms = cpu_end_ms - recorder.cpu_start_ms;
  }
  run.after = TakeHealthSnapshot(kSystemRoot);
  run.clock_mhz = recorder.sampler->Mhz();
  WindowRun ended = std::move(run);
  recorder.run.reset();
  recorder.sampler.reset();
  Save(recorder, std::move(ended));
}

void StartRun(Recorder& recorder, int32_t seed) {
  WindowRun& run = recorder.run.emplace();
  run.seed = seed;
  run.started_at = std::time(nullptr);
  run.round_ms.reserve(kRoundTimeCapacity);
  run.before = TakeHealthSnapshot(kSystemRoot);
  recorder.sampler.emplace(kSystemRoot);
  SampleClock(recorder);
  recorder.cpu_start_ms = ThreadCpuMs();
  recorder.start = RunClock::now();
  recorder.last_round_end = recorder.start;
  recorder.last_sample = recorder.start;
}

// The record is dispensable: when memory or a thread cannot be had, the run
// goes on without it.
template <typename Step>
void Guarded(Step&& step) {
  try {
    step(TheRecorder());
  } catch (const std::exception&) {
    AbandonRun();
  }
}

}  // namespace

bool KeepsRunHistory(const char* no_history) {
  return no_history == nullptr || no_history[0] == '\0' || std::strcmp(no_history, "0") == 0;
}

void RecordRunStart(int32_t seed) {
  Guarded([seed](Recorder& recorder) { StartRun(recorder, seed); });
}

void RecordRound(int32_t round_counter) {
  Guarded([round_counter](Recorder& recorder) {
    if (!recorder.run) return;
    const RunClock::time_point now = RunClock::now();
    recorder.run->round_ms.push_back(Milliseconds(now - recorder.last_round_end));
    recorder.run->round_counter = round_counter;
    recorder.last_round_end = now;
    if (now - recorder.last_sample >= kClockSampleInterval) {
      SampleClock(recorder);
      recorder.last_sample = now;
    }
  });
}

void RecordRunEnd(int32_t round_counter, double elapsed_ms, double score) {
  Guarded([&](Recorder& recorder) {
    if (!recorder.run) return;
    recorder.run->finished = true;
    recorder.run->round_counter = round_counter;
    recorder.run->elapsed_ms = elapsed_ms;
    recorder.run->score = score;
    EndRun(recorder);
  });
}

void RecordRunCutShort() {
  Guarded([](Recorder& recorder) {
    if (!recorder.run) return;
    // Until the moment it was cut short.
    recorder.run->elapsed_ms = Milliseconds(RunClock::now() - recorder.start);
    EndRun(recorder);
  });
}

void FinishRunHistory() { WaitForSave(TheRecorder()); }

void AbandonRun() {
  Recorder& recorder = TheRecorder();
  recorder.run.reset();
  recorder.sampler.reset();
}

ResultRecord WindowRecord(const WindowRun& run, const MachineFacts& facts) {
  ThreadResult thread;
  thread.seed = static_cast<uint32_t>(run.seed);
  thread.round_counter = run.round_counter;
  thread.rounds = std::min(run.round_counter, kRoundCap);
  thread.elapsed_ms = run.elapsed_ms;
  thread.score = run.finished ? run.score : 0.0;
  thread.round_ms = run.round_ms;
  thread.cpu_ms = run.cpu_ms;
  thread.wall_ms = run.wall_ms;
  thread.interrupted = !run.finished;

  RunRecord record;
  record.result.threads.push_back(std::move(thread));
  record.health = MeasureHealth(run.before, run.after, run.clock_mhz, record.result);
  record.verdict = JudgeHealth(record.health);

  ResultRecord result;
  result.facts = facts;
  result.options = RunOptions{};  // one thread, 60 s, no seed: the window's only test
  result.series.runs_requested = 1;
  result.series.runs.push_back(std::move(record));
  result.series.window_closed = !run.finished;
  result.source = RunSource::kWindow;
  result.started_at = run.started_at;
  result.ComputeFigures();
  return result;
}
