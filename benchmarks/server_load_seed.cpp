// Fills a database for the results server's load benchmark with made-up
// results (benchmarks/server_load_population.h), each read by the server's
// own upload reader and stored through its storage, as an upload would be:
//
//   zorvandi_server_load_seed DATABASE COUNT SEED
//
// DATABASE is a SQLite file or a postgresql:// address, as zorvandi-server's
// --db takes it. Runs are 2 s long: the stored fields do not depend on it,
// and shorter round-time lists make the reading quicker. Never point it at a
// real server's database.
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/server_load_population.h"
#include "server/storage.h"
#include "server/upload.h"

namespace {

constexpr int32_t kSeedSeconds = 2;
constexpr int kWriters = 4;

struct Seeding {
  Seeding(Storage& to, uint64_t seed) : storage(to), population(seed) {}

  Storage& storage;
  LoadPopulation population;
  std::mutex population_mutex;
  std::atomic<long> next = 0;
  std::atomic<long> stored = 0;
  std::atomic<long> refused = 0;
  std::atomic<bool> failed = false;
};

std::string NextBody(Seeding& seeding) {
  std::lock_guard lock(seeding.population_mutex);
  return LoadPopulation::Body(seeding.population.Next(kSeedSeconds));
}

void Write(Seeding& seeding, long count) {
  while (!seeding.failed) {
    const long number = seeding.next++;
    if (number >= count) return;
    const ReadUpload read = ReadUploadedResult(NextBody(seeding));
    if (read.problem != UploadProblem::kNone) {
      fmt::print(stderr, "a made-up result was refused: {}\n", read.error);
      ++seeding.refused;
      continue;
    }
    const auto inserted =
        seeding.storage.Insert({read.result, read.content_hash, fmt::format("{:064x}", number)});
    if (inserted.error) {
      fmt::print(stderr, "storing failed: {}\n", inserted.error.message);
      seeding.failed = true;
      return;
    }
    ++seeding.stored;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fmt::print(stderr, "usage: {} DATABASE COUNT SEED\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  OpenedStorage opened = OpenStorage(argv[1]);
  if (!opened.storage) {
    fmt::print(stderr, "{}\n", opened.error);
    return 1;
  }
  if (const StorageError error = opened.storage->Migrate()) {
    fmt::print(stderr, "{}\n", error.message);
    return 1;
  }
  Seeding seeding(*opened.storage, std::strtoull(argv[3], nullptr, 10));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer)
    writers.emplace_back([&seeding, count] { Write(seeding, count); });
  for (std::thread& writer : writers) writer.join();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  fmt::print("stored {} results in {:.1f} s ({:.0f}/s), {} refused\n", seeding.stored.load(),
             took.count(), static_cast<double>(seeding.stored) / took.count(),
             seeding.refused.load());
  return seeding.failed || seeding.refused > 0 ? 1 : 0;
}
