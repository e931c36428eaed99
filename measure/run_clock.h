// The clocks a run is timed by, for every driver of rounds (the command's
// round threads, the window's recorder): the steady wall clock, and the CPU
// time of the calling thread.
#pragma once

#include <chrono>

using RunClock = std::chrono::steady_clock;

// A span of the run's clock in milliseconds.
double Milliseconds(RunClock::duration duration);

// The CPU time of the calling thread (CLOCK_THREAD_CPUTIME_ID) in
// milliseconds, or a negative value when the clock cannot be read.
double ThreadCpuMs();
