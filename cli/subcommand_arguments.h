// The arguments of a subcommand (compare, history, fleet, report), read by
// CLI11 into what the subcommand declared on its CLI::App; what CLI11 did not
// take is handed back for the subcommand to say in its own words.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

struct SubcommandArguments {
  bool help = false;           // -h or --help
  bool value_missing = false;  // an option of a value given without one
  // Arguments the subcommand does not know, in order: unknown options, a
  // flag given a value (--json=1) and, for a subcommand without words of its
  // own, every word.
  std::vector<std::string> unknown;
};

// An option of one value that may be given at most once: every value given
// lands in `values`, for the subcommand to say what is wrong with two.
void AddValueOption(CLI::App& app, const std::string& name, std::vector<std::string>& values);

// Parses `args`, those after the subcommand's name, with `app`, which gets
// -h/--help here. Words after "--" are words, never options.
SubcommandArguments ParseSubcommand(CLI::App& app, const std::vector<std::string>& args);
