// One result of the benchmark as a plain value: the facts about the program
// and the machine, the options the runs were made with, the runs themselves
// with their health, the per-core scores and, once saved, the time it was
// saved. The reports and the JSON are written from it; a result read back
// from a file or the history comes from the JSON it was written as
// (results/result_json.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "measure/cpu_affinity.h"
#include "measure/host_facts.h"
#include "measure/run_series.h"
#include "results/run_figures.h"

// What the result says about the program and the machine.
struct MachineFacts {
  std::string version;
  std::string zlib_version;
  std::string compiler;
  std::string cpu_model;
  int32_t online_cpus = 1;
  // The program ran under a CPU emulator (measure/emulation.h): its speed is
  // the emulator's, not the processor's.
  bool emulated = false;
};

// What kind of machine it is: its architecture (uname's machine, e.g.
// "x86_64") and whether it is a virtual one; empty and none when unknown,
// as in older results.
struct MachinePlatform {
  std::string architecture;
  std::optional<bool> hypervisor;
};

// The options that shaped the runs.
struct RunOptions {
  int32_t threads = 1;
  int32_t seconds = 60;
  // The generator seed of thread 0; none: every thread seeded from the
  // uptime.
  std::optional<uint32_t> seed;
  int32_t runs = 1;  // runs asked for (per CPU with per_core)
  bool verify = false;
  bool per_core = false;  // one-thread runs pinned to each CPU in turn
};

// Which program made a result.
enum class RunSource { kCommand, kWindow };

struct ResultRecord {
  MachineFacts facts;
  MachinePlatform platform;
  RunOptions options;
  // Every run in order, with its health; whether a signal cut them short.
  SeriesResult series;
  // With options.per_core: the score of each CPU whose runs finished, in the
  // order run; CPU k's runs are runs k * options.runs + 1 and on.
  std::vector<CoreScore> per_core;
  // When the result went to the history; none until then.
  std::optional<std::time_t> saved_at;
  // Where and when the runs were made: the time the first run started, and
  // the host with the scheduler's job and the CPUs the process got. None or
  // empty for a record that was not run here.
  std::optional<std::time_t> started_at;
  HostFacts host;
  // New facts about a result (which program made it, ...) are added here and
  // to results/result_json.cpp, which names each field once.

  // Which program ran it. The window's runs are one thread for 60 s without
  // a seed; they time whole rounds, not the stages of a round.
  RunSource source = RunSource::kCommand;

  // The figures derived from the runs (results/run_figures.h): computed by
  // ComputeFigures when the run ends and when the record is read, and on
  // first use for a record put together by hand. Set once the runs are
  // final: they do not follow later changes.
  mutable std::optional<ResultFigures> figures;
  void ComputeFigures() { figures = FiguresOf(series, options.seconds); }
  const ResultFigures& Figures() const;

  bool Interrupted() const { return series.Interrupted(); }
  // The headline score: the median of the finished runs' scores; none for
  // an interrupted series or one without a finished run.
  std::optional<double> Score() const;
  // Every run's health was clean (and there was a run).
  bool Clean() const;
};
