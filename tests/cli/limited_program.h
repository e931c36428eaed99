// Runs the real program under limits set in the child before exec: address
// space, CPU seconds and file size, with the history in a folder of the
// test, standard input from a file, and both outputs captured.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

struct Limits {
  rlim_t address_space = RLIM_INFINITY;
  rlim_t cpu_seconds = 120;  // ends a program that spins instead of failing
  rlim_t file_size = RLIM_INFINITY;
};

inline FinishedProgram RunLimited(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& data_home, const Limits& limits,
                                  const std::string& input = "/dev/null") {
  char out_path[] = "/tmp/zorvandi-limited-out-XXXXXX";
  char err_path[] = "/tmp/zorvandi-limited-err-XXXXXX";
  const int out_fd = mkstemp(out_path);
  const int err_fd = mkstemp(err_path);
  StartedProgram started;
  started.out_path = out_path;
  started.err_path = err_path;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = out_fd >= 0 && err_fd >= 0 ? fork() : -1;
  if (pid == 0) {
    const int in_fd = open(input.c_str(), O_RDONLY);
    if (in_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
        dup2(err_fd, STDERR_FILENO) < 0) {
      _exit(126);
    }
    const rlimit address_space{limits.address_space, limits.address_space};
    const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds};
    const rlimit file_size{limits.file_size, limits.file_size};
    if (setrlimit(RLIMIT_AS, &address_space) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        setrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
        setenv("XDG_DATA_HOME", data_home.c_str(), 1) != 0) {
      _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  started.pid = pid;
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  return WaitForProgram(started);
}
