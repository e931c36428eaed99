// Made-up results for loading the results server: a population of machines
// of realistic CPU models, each result shaped as `zorvandi-bench --json`
// writes it (every run, thread and round time), for the load benchmark
// only; none of them ever goes to a real server's database.
//
// The spreads are the ones measured for the fleet rule
// (tests/results/fleet_simulation_test.cpp): runs of one idle machine vary
// by a standard deviation of 3 %, on a shared virtual machine 4.5 %. Machines
// of one CPU model differ by another 4 % (memory, cooling, power limits)
// and virtual machines run 5 % slower on average. Of the results, 6 % are
// disturbed (one run lost 10 to 40 % to another program, and says so), and
// 0.5 % are outliers that a careless average would take in: a machine stuck
// at a low clock (a third of the score), one overclocked by 30 %, and
// faked scores ten times too high that are still self-consistent.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "results/result_record.h"

class LoadPopulation {
 public:
  explicit LoadPopulation(uint64_t seed) : engine_(seed) {}

  struct Made {
    ResultRecord record;
  };
  // `seconds` is each run's length: round times make a result's body grow
  // with it (about 8 bytes per round of every thread of every run).
  Made Next(int32_t seconds);

  // The result as the upload's body: `zorvandi-bench --json` on one line.
  static std::string Body(const Made& made);

 private:
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double Normal();
  std::size_t PickModel();

  std::mt19937_64 engine_;
};
