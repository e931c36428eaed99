// The facts a result gives about the program and the machine it ran on,
// assembled once for every driver of runs (the command, the window's
// recorder).
#pragma once

#include <cstdint>
#include <filesystem>

#include "results/result_record.h"

// This program's version, its zlib and compiler, and the CPU model read
// under `root` ("/" but in tests); `online_cpus` as the caller counted them.
MachineFacts MachineFactsOf(const std::filesystem::path& root, int32_t online_cpus);
