#include "server/run_server.h"

#include <fmt/format.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/api.h"
#include "server/http_server.h"
#include "server/server_options.h"
#include "server/storage.h"

namespace {

// The user's data folder ($XDG_DATA_HOME, or ~/.local/share), where the
// database lives when no --db is given.
std::string DefaultDatabase() {
  std::filesystem::path folder;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    folder = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folder = std::filesystem::path(home) / ".local" / "share";
  } else {
    folder = ".";
  }
  folder /= "zorvandi";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return (folder / "results.db").string();
}

// The operator's token from the file, or from the environment; none when
// neither gives one. Surrounding blanks and the final newline are not part
// of it.
std::optional<std::string> OperatorToken(const std::string& file, std::string& error) {
  std::string token;
  if (!file.empty()) {
    std::ifstream in(file);
    if (!in) {
      error = "cannot read the operator's token from " + file;
      return std::nullopt;
    }
    std::getline(in, token);
  } else if (const char* value = std::getenv("ZORVANDI_OPERATOR_TOKEN"); value != nullptr) {
    token = value;
  }
  const auto first = token.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return token.substr(first, token.find_last_not_of(" \t\r") - first + 1);
}

// Writes the port to the file whole, by renaming, so a reader never sees
// half of it.
bool WritePortFile(const std::string& file, uint16_t port) {
  const std::string temporary = file + ".partial";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << '\n';
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

int Fail(const std::string& message, int status) {
  fmt::print(stderr, "zorvandi-server: {}\n", message);
  return status;
}

// Waits for SIGTERM or SIGINT, which every thread of the process blocks.
void WaitForStop(const sigset_t& stop) {
  int signal_number = 0;
  sigwait(&stop, &signal_number);
}

}  // namespace

int RunServer(const std::vector<std::string>& arguments) {
  const ParsedServerOptions parsed = ParseServerOptions(arguments);
  if (!parsed.error.empty()) return Fail(parsed.error + "\n" + kServerUsage, 2);
  const ServerOptions& options = parsed.options;
  if (options.help) {
    fmt::print("{}", kServerUsage);
    return 0;
  }
  std::string error;
  const auto token = OperatorToken(options.operator_token_file, error);
  if (!token) return Fail(error, 1);
  const std::string address = options.database.empty() ? DefaultDatabase() : options.database;
  OpenedStorage opened = OpenStorage(address);
  if (!opened.storage) return Fail(opened.error, 1);
  if (const StorageError migrated = opened.storage->Migrate(); migrated) {
    return Fail("cannot bring the database's schema up to date: " + migrated.message, 1);
  }
  // Blocked before the library starts its threads, so that they inherit it
  // and the signal reaches only WaitForStop.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  Api api(*opened.storage, options.api, *token);
  HttpServer http(api, options.http, options.proxies);
  if (error = http.Start(options.listen); !error.empty()) return Fail(error, 1);
  fmt::print("zorvandi-server: listening on {}:{}\n", options.listen.address, http.port());
  std::fflush(stdout);
  if (!options.port_file.empty() && !WritePortFile(options.port_file, http.port())) {
    return Fail("cannot write the port to " + options.port_file, 1);
  }
  WaitForStop(stop);
  return 0;
}
