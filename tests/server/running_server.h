// A real zorvandi-server started by a test on a loopback port (any free
// one: it writes the port it got to a file), on the database a test names,
// and stopped when the test is done. A database is given by a function that
// makes a fresh one and gives its address, so that one table of cases runs
// on SQLite and PostgreSQL alike.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A database the tests run on: its name (for the test's name) and a maker of
// a fresh, empty one in `folder`, giving its address; an empty address with
// `skip_reason` set when it cannot be made here.
struct TestDatabase {
  std::string name;
  std::function<std::string(const std::filesystem::path& folder, std::string& skip_reason)> make;
};

inline TestDatabase SqliteDatabase() {
  return {"Sqlite", [](const std::filesystem::path& folder, std::string&) {
            return (folder / "results.db").string();
          }};
}

// GoogleTest names the database by its name, not its bytes.
inline void PrintTo(const TestDatabase& database, std::ostream* out) { *out << database.name; }

inline std::string PrintDatabaseName(const testing::TestParamInfo<TestDatabase>& info) {
  return info.param.name;
}

// A folder of its own for each test, removed after it.
class TestFolder {
 public:
  TestFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorvandi-server-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TestFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class RunningServer {
 public:
  // Starts the server on `database` with the extra options; port() is 0 when
  // it did not start within 20 s.
  RunningServer(const std::string& database, const std::filesystem::path& folder,
                std::vector<std::string> options = {}, std::vector<std::string> environment = {}) {
    const std::filesystem::path port_file = folder / ("port-" + std::to_string(++starts_));
    std::vector<std::string> arguments{ZORVANDI_SERVER,   "--db",        database,
                                       "--listen",        "127.0.0.1:0", "--port-file",
                                       port_file.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    log_ = folder / ("server-" + std::to_string(starts_) + ".log");
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
      const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 1);
      dup2(log, 2);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !Exited()) {
      std::ifstream in(port_file);
      if (in >> port_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    port_ = 0;
  }
  ~RunningServer() { Stop(SIGTERM); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  uint16_t port() const { return port_; }
  std::string Log() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Stops it by `signal` and waits for it; its exit status (or 128 + the
  // signal that ended it).
  int Stop(int signal) {
    if (pid_ <= 0) return status_;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  bool Exited() {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  static inline int starts_ = 0;
  pid_t pid_ = 0;
  uint16_t port_ = 0;
  int status_ = -1;
  std::filesystem::path log_;
};
