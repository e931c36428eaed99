/*
 * Prepares a subcommand's arguments for CLI11 and sorts the outcome into help, a missing value, or
 * unknown arguments. Arguments before a lone "--" are checked: any that ends in "=" aborts as a
 * missing value, and flags given a value are set aside as unknown instead of parsed.
 */
#include "cli/subcommand_arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view kOnlyWords = "--";

// "--json=1" for a flag of `app`, or "--html=" without its value: options
// that CLI11 would read differently from what the subcommands always said.
bool IsFlagWithValue(const CLI::App& app, const std::string& arg) {
  if (!arg.starts_with("--")) return false;
  const std::size_t equals = arg.find('=');
  if (equals == std::string::npos) return false;
  const CLI::Option* option = app.get_option_no_throw(arg.substr(0, equals));
  // A flag is an option that expects no value, so its minimum expected count is zero.
  return option != nullptr && option->get_expected_min() == 0;
}

bool IsValueLeftEmpty(const std::string& arg) {
  return arg.starts_with("--") && arg.ends_with("=");
}

}  // namespace

// Each use takes exactly one value and appends it, so a repeated option collects every value in
// order.
void AddValueOption(CLI::App& app, const std::string& name, std::vector<std::string>& values) {
  app.add_option(name, values)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

SubcommandArguments ParseSubcommand(CLI::App& app, const std::vector<std::string>& args) {
  SubcommandArguments parsed;
  app.set_help_flag("-h,--help");
  app.allow_extras();
  const auto options_end = std::find(args.begin(), args.end(), kOnlyWords);
  if (std::any_of(args.begin(), options_end, IsValueLeftEmpty)) {
    parsed.value_missing = true;
    return parsed;
  }
  std::vector<std::string> kept;
  std::copy_if(args.begin(), options_end, std::back_inserter(parsed.unknown),
               [&app](const std::string& arg) { return IsFlagWithValue(app, arg); });
  std::copy_if(args.begin(), options_end, std::back_inserter(kept),
               [&app](const std::string& arg) { return !IsFlagWithValue(app, arg); });
  // Words from "--" onward, the separator included, go to CLI11 unchanged.
  kept.insert(kept.end(), options_end, args.end());
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(kept.rbegin(), kept.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.help = true;
    return parsed;
  } catch (const CLI::ParseError&) {
    parsed.value_missing = true;
    return parsed;
  }
  // Extras CLI11 did not take become unknown, except the separator itself.
  for (const std::string& arg : app.remaining()) {
    if (arg != kOnlyWords) parsed.unknown.push_back(arg);
  }
  return parsed;
}
