// The facts a result gives about the program and the machine it ran on,
// assembled once for every driver of runs (the command, the window's
// recorder).
#pragma once

#include <cstdint>
#include <filesystem>

#include "results/result_record.h"

// This program's version, its zlib and compiler, the CPU model read under
// `root` ("/" but in tests) and whether the program runs under a CPU
// emulator; `online_cpus` as the caller counted them.
MachineFacts MachineFactsOf(const std::filesystem::path& root, int32_t online_cpus);

// The machine's architecture and whether it is a virtual machine, as read
// under `root`.
MachinePlatform MachinePlatformOf(const std::filesystem::path& root);
