// Runs a program with arguments, standard input from /dev/null and its two
// outputs captured, and waits for it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A program started with its two outputs going to temporary files.
struct StartedProgram {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
};

inline StartedProgram StartProgram(const std::string& program,
                                   const std::vector<std::string>& args) {
  char out_path[] = "/tmp/zorvandi-cli-out-XXXXXX";
  char err_path[] = "/tmp/zorvandi-cli-err-XXXXXX";
  const int out_fd = mkstemp(out_path);
  const int err_fd = mkstemp(err_path);
  StartedProgram started;
  started.out_path = out_path;
  started.err_path = err_path;
  if (out_fd < 0 || err_fd < 0) return started;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    started.pid = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out_fd);
  close(err_fd);
  return started;
}

// Waits for the program and collects its outputs. `signal` is the signal
// that ended it, or 0 when it exited.
struct FinishedProgram : ProgramRun {
  int signal = 0;
};

inline FinishedProgram WaitForProgram(const StartedProgram& started) {
  FinishedProgram run;
  int wait_status = 0;
  if (started.pid > 0 && waitpid(started.pid, &wait_status, 0) == started.pid) {
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  }
  run.out = ReadWholeFile(started.out_path);
  run.err = ReadWholeFile(started.err_path);
  std::remove(started.out_path.c_str());
  std::remove(started.err_path.c_str());
  return run;
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return WaitForProgram(StartProgram(program, args));
}
