/*
 * Converts steady-clock spans to milliseconds and reads the calling thread's CPU time, with -1
 * marking a failed read.
 */
#include "measure/run_clock.h"

#include <ctime>

double Milliseconds(RunClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double ThreadCpuMs() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return -1.0;
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}
