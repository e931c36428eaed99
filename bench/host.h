// The one interface through which the benchmark core reaches the program that
// runs it. The window shell fills it with its window services and its fatal
// report; tests and benchmarks fill it with fakes. The core never includes
// the toolkit.
#pragma once

#include <cstdint>
#include <string_view>

// The quiet host's fatal report: one line on standard error, then the
// process ends with status 255.
[[noreturn]] void ReportFatalToStandardError(std::string_view message, int32_t code);

// Told about the CPU test as it runs, so that the program can keep a record of
// it. Every call comes on the test's thread; a null routine is not called.
// None of them may touch the window; round_finished runs inside the timed
// minute and must cost a round next to nothing.
struct RunObserver {
  // After the start line and the seeding, right before the clock starts;
  // `seed` is the uptime reading the generator was seeded with.
  void (*run_started)(int32_t seed) = nullptr;
  // After each round's progress mark, before its time rule; `round_counter`
  // is the number of that round, from 1.
  void (*round_finished)(int32_t round_counter) = nullptr;
  // After the result line: the round counter, the final elapsed time and the
  // score exactly as the line shows it.
  void (*run_finished)(int32_t round_counter, double elapsed_ms, double score) = nullptr;
};

struct BenchHost {
  // Appends a text at the very end of the output box (编辑框1). When the box
  // is gone, the shell ends the program with its fatal report.
  void (*append_text)(std::string_view text);
  // Handles the window events that are waiting, then returns. Called after
  // every sample value and after every transform: it must be nearly free
  // when nothing waits.
  void (*process_events)();
  // The millisecond counter since system start, read as a signed 32-bit value.
  int32_t (*uptime_ms)();
  // Receives a fatal failure of the core (message and code) and ends the
  // program; see ReportFatal in bench/memory.h.
  void (*report_fatal)(std::string_view message, int32_t code) = &ReportFatalToStandardError;
  // Nobody listens unless the program fills it in.
  RunObserver observer{};
};

// Installs the host the core talks to; the host must outlive every test run.
void SetBenchHost(const BenchHost* host);

// The installed host. Before SetBenchHost it is a host whose output goes
// nowhere, whose event step does nothing, whose clock is GetUptimeMs and
// whose fatal report is ReportFatalToStandardError.
const BenchHost& CurrentBenchHost();
