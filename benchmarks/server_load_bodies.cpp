// Writes made-up results as upload bodies for the results server's load
// benchmark (benchmarks/server_load.sh), one compact JSON object a line:
//
//   zorvandi_server_load_bodies COUNT SECONDS SEED > bodies.jsonl
//
// SECONDS is each run's length, which sets a body's size through its round
// times; SEED makes the same population again.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmarks/server_load_population.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fmt::print(stderr, "usage: {} COUNT SECONDS SEED\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const long seconds = std::strtol(argv[2], nullptr, 10);
  if (count < 1 || seconds < 1 || seconds > 3600) {
    fmt::print(stderr, "COUNT must be at least 1 and SECONDS from 1 to 3600\n");
    return 2;
  }
  LoadPopulation population(std::strtoull(argv[3], nullptr, 10));
  for (long made = 0; made < count; ++made) {
    const std::string body = LoadPopulation::Body(population.Next(static_cast<int32_t>(seconds)));
    if (std::fwrite(body.data(), 1, body.size(), stdout) != body.size() ||
        std::fputc('\n', stdout) == EOF) {
      fmt::print(stderr, "could not write the bodies\n");
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
