/*
 * Fills a CommandEnvironment with the running process's own streams, stderr terminal check, online
 * CPU count, stop flag, data directories, clock and host facts, for main() to hand to the
 * commands.
 */
#include "cli/command_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/interrupt.h"
#include "measure/system_info.h"

namespace {

// An unset variable gives no value at all, so a variable that is set but empty stays distinct from
// one that is unset.
std::optional<std::string> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::time_t SystemNow() { return std::time(nullptr); }

const char* ProcessVariable(const char* name) { return std::getenv(name); }

}  // namespace

CommandEnvironment ProcessEnvironment() {
  CommandEnvironment environment;
  environment.out = &std::cout;
  environment.err = &std::cerr;
  environment.err_is_terminal = isatty(STDERR_FILENO) == 1;
  environment.online_cpus = OnlineCpuCount();
  environment.stop = &StopSignal();
  environment.handle_signals = true;
  environment.xdg_data_home = EnvironmentText("XDG_DATA_HOME");
  environment.home = EnvironmentText("HOME");
  environment.now = &SystemNow;
  environment.host = ReadHostFacts(&ProcessVariable);
  return environment;
}
