// The narrow interface through which the benchmark core reaches the program
// that runs it. The window shell fills it with its window services; tests and
// benchmarks fill it with fakes. The core never includes the toolkit.
#pragma once

#include <cstdint>
#include <string_view>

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
};

// Installs the host the core talks to; the host must outlive every test run.
void SetBenchHost(const BenchHost* host);

// The installed host. Before SetBenchHost it is a host whose output goes
// nowhere, whose event step does nothing and whose clock is GetUptimeMs.
const BenchHost& CurrentBenchHost();
