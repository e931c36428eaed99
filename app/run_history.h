// The window keeps its runs: every run of the CPU test, finished or cut short
// by the window's close, is appended to the history of zorvandi-bench
// (results/history.h) as the same record that `zorvandi-bench --save` keeps,
// with "source": "window". Nothing of it shows in the window: the record is
// written after the run's last text, on a thread of its own, and a history
// that cannot be written is passed over in silence.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "measure/health.h"
#include "results/result_record.h"

// The environment variable that switches the history off.
inline constexpr const char* kNoHistoryVariable = "ZORVANDI_NO_HISTORY";

// Whether the window keeps its runs, from the value of kNoHistoryVariable
// (nullptr when unset): yes unless it is set to anything but "" or "0".
bool KeepsRunHistory(const char* no_history);

// The routines of the host's RunObserver (bench/host.h). Per round the
// recorder reads the steady clock and stores one number; about four times a
// second it also samples the clock of the CPU the round ran on.
void RecordRunStart(int32_t seed);
void RecordRound(int32_t round_counter);
void RecordRunEnd(int32_t round_counter, double elapsed_ms, double score);

// The fatal report is about to end the program: a run still going (its
// window was closed, or it failed) ends here and is saved as interrupted.
void RecordRunCutShort();

// At the program's end: waits, for at most a few seconds, until the last
// record has been written.
void FinishRunHistory();

// Forgets the run in progress without saving it: for benchmarks that drive
// the recorder by hand.
void AbandonRun();

// What the recorder gathered about one run of the window.
struct WindowRun {
  int32_t seed = 0;
  bool finished = false;      // the time rule ended it; otherwise it was cut short
  int32_t round_counter = 0;  // as the core counts it; rounds seen when cut short
  double elapsed_ms = 0.0;    // the core's final reading; 0 when cut short
  double score = 0.0;         // as the result line shows it
  std::vector<double> round_ms;
  // From the start of the first round to the end of the run (the result
  // line, or the moment it was cut short); cpu_ms negative when unknown.
  double wall_ms = 0.0;
  double cpu_ms = -1.0;
  HealthSnapshot before;
  HealthSnapshot after;
  std::vector<double> clock_mhz;
  std::time_t started_at = 0;  // the wall clock at the run's start
};

// The record the window saves for `run`: one thread, 60 s, no seed, the
// round times and health of the run, "source" window.
ResultRecord WindowRecord(const WindowRun& run, const MachineFacts& facts);
