// What zorvandi-bench reports about the program and the machine it runs on,
// and the conditions that make a score unreliable.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "measure/system_files.h"

// The program's version, e.g. "0.1.0".
const char* ProgramVersion();

// The compiler that built the program, e.g. "GCC 12.2.0".
std::string CompilerText();

// The version of the zlib library in use at run time (zlibVersion()).
std::string ZlibVersionText();

// The number of CPUs online now; at least 1.
int32_t OnlineCpuCount();

// The processor's model name: CpuModel in measure/system_files.h.

// One line per condition that is likely to lower or scatter the score: a CPU
// frequency governor other than "performance" under
// <root>/sys/devices/system/cpu/cpu*/cpufreq/scaling_governor, or other
// programs keeping more than a quarter of a CPU busy, measured from
// <root>/proc/stat over `moment` right now (not the load average, which
// still counts the command's own previous run). Files that are missing or
// unreadable give no warning, and then it does not wait.
constexpr std::chrono::milliseconds kBusyMoment{300};
std::vector<std::string> EnvironmentWarnings(const std::filesystem::path& root = "/",
                                             std::chrono::milliseconds moment = kBusyMoment);
