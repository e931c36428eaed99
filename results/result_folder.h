// Saving a result into a folder that many hosts may write into at once (a
// shared folder of a cluster): each result in a file of its own, named so
// that no two runs pick the same name, and written under a hidden temporary
// name first, so that a reader of the folder never sees half a file.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "measure/host_facts.h"

// "<host>[.<node>][.<job>].<start>.<pid>.<random>.json", e.g.
// "c12.cluster.example.c12.4711.20261213T051500Z.3021.5f0c9a1e22b4.json": the
// host name, Slurm's node name when it differs from the host's, Slurm's job
// id, the start time (UTC), the process id and 12 random hexadecimal digits.
// Characters other than letters, digits, '.', '-' and '_' become '_'.
std::string ResultFileName(const HostFacts& host, std::time_t started_at, int64_t pid,
                           uint64_t random);

struct SavedResultFile {
  std::filesystem::path file;  // where the result is now
  std::string error;           // one line, when it was not saved
};

// Writes `json` to <folder>/<name>, creating the folder: first to the hidden
// ".<name>.tmp" (a new file, never one that exists), flushed to the disk,
// then renamed to <name> and the folder's entry flushed too. A failure
// removes the temporary file and says why in one line.
SavedResultFile SaveResultInFolder(const std::filesystem::path& folder, const std::string& name,
                                   std::string_view json);
