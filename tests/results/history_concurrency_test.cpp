// Saving to the history from several programs at once, and saving when the
// disk is full or a limit on file sizes is reached: every line whole, none
// lost, none cut, a clear error and the earlier lines as they were.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "history_fixture.h"
#include "results/history.h"
#include "results/result_json.h"
#include "tests/results/shaped_result.h"

namespace {

// A saved line whose seed tells it apart; `long_run` makes it some 800 kB
// (every round of a minute of rounds of 1 ms on 2 threads), far beyond what
// one write to a pipe keeps whole.
std::string Line(uint32_t seed, bool long_run = false) {
  ResultRecord record = long_run ? ShapedRecord(2, 1, 1.0, 60) : ShapedRecord(2, 1);
  record.options.seed = seed;
  return HistoryLine(record, 1000000000);
}

// Waits for a child; its exit status, or 1000 + the signal that ended it.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST_F(HistoryTest, ConcurrentAppendersLeaveEveryLineWholeAndLoseNone) {
  // A torn last line: every appender that comes first ends it, none cuts it
  // or another's line.
  ASSERT_EQ(AppendHistoryLine(file_, Line(1)), "");
  const std::string torn = Line(2).substr(0, 100);
  std::ofstream(file_, std::ios::app | std::ios::binary) << torn;

  constexpr int kProcesses = 8;
  constexpr int kLines = 25;
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int index = 0; index < kLines; ++index) {
        const uint32_t seed = 1000u * (process + 1) + index;
        if (!AppendHistoryLine(file_, Line(seed, index % 12 == 0)).empty()) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) EXPECT_EQ(Wait(pid), 0);

  const History history = ReadHistory(file_);
  EXPECT_EQ(history.error, "");
  ASSERT_EQ(history.entries.size(), 1u + kProcesses * kLines);
  ASSERT_EQ(history.warnings.size(), 1u) << history.warnings.front();
  EXPECT_TRUE(Has(history.warnings[0], "line 2 is not a saved result")) << history.warnings[0];
  std::set<uint32_t> seeds;
  for (const HistoryEntry& entry : history.entries) {
    seeds.insert(nlohmann::json::parse(entry.line)["seed"].get<uint32_t>());
  }
  EXPECT_EQ(seeds.size(), history.entries.size());
  // The torn line is still there, whole as it was, on its own line.
  std::string alone = "\n";  // appended, not "\n" + ...: GCC 12 warns wrongly on that
  alone += torn;
  alone += '\n';
  EXPECT_TRUE(Has(Contents(file_), alone));
}

// Whether a process waits for an flock on the file with this inode
// (/proc/locks marks waiters with "->").
bool WaitsForLock(pid_t pid, ino_t inode) {
  std::ifstream locks("/proc/locks");
  // Appended, not " " + ...: GCC 12 warns wrongly on that.
  std::string who = " ";
  who += std::to_string(pid);
  who += ' ';
  std::string what = ":";
  what += std::to_string(inode);
  what += ' ';
  for (std::string line; std::getline(locks, line);) {
    if (Has(line, "-> FLOCK") && Has(line, who) && Has(line, what)) return true;
  }
  return false;
}

TEST_F(HistoryTest, AppendingWaitsForTheLock) {
  ASSERT_EQ(AppendHistoryLine(file_, Line(1)), "");
  const std::string before = Contents(file_);
  const int fd = open(file_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(AppendHistoryLine(file_, Line(2)).empty() ? 0 : 1);
  struct stat status {};
  ASSERT_EQ(fstat(fd, &status), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool waiting = false;
  while (!(waiting = WaitsForLock(pid, status.st_ino)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting) << "the appender never waited for the lock";
  EXPECT_TRUE(Contents(file_) == before) << "appended while the file was locked";
  flock(fd, LOCK_UN);
  close(fd);
  EXPECT_EQ(Wait(pid), 0);
  EXPECT_TRUE(Contents(file_) == before + Line(2)) << "the line was not appended whole";
}

// A limit on file sizes (ulimit -f) in a child: below the history's size
// (the write fails at once) and inside the new line (the write is cut
// short). The save fails with a clear error instead of SIGXFSZ, and the
// history is as it was.
TEST_F(HistoryTest, FileSizeLimitIsAnErrorAndKeepsTheHistory) {
  for (int line = 0; line < 3; ++line) ASSERT_EQ(AppendHistoryLine(file_, Line(line)), "");
  const std::string before = Contents(file_);
  const struct {
    rlim_t limit;
    const char* error;
  } cases[] = {
      {before.size() / 2, "File too large (beyond the limit on file sizes, ulimit -f)"},
      {before.size() + 100, "bytes were written (is the disk full, or a limit on file sizes"},
  };
  for (const auto& c : cases) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit limit{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      const std::string error = AppendHistoryLine(file_, Line(9));
      _exit(Has(error, "cannot write to " + file_.string()) && Has(error, c.error) ? 0 : 1);
    }
    EXPECT_EQ(Wait(pid), 0) << c.error << " (1000 + 25 is SIGXFSZ)";
    EXPECT_TRUE(Contents(file_) == before) << c.error << ": the history changed";
  }
}

// A full disk: a tmpfs of 64 kB in a mount namespace of a child (as root,
// or in a user namespace where the system allows them); skipped where
// neither can be made. Saves go on until one fails, which leaves the file
// as it was before it.
TEST_F(HistoryTest, FullDiskIsAnErrorAndKeepsTheHistory) {
  const fs::path disk = folder_ / "disk";
  fs::create_directories(disk);
  const fs::path file = disk / "zorvandi" / "results.jsonl";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      _exit(77);
    }
    for (uint32_t seed = 0; seed < 1000; ++seed) {
      const std::string before = Contents(file);
      const std::string error = AppendHistoryLine(file, Line(seed));
      if (error.empty()) continue;
      const bool clear = Has(error, "No space left on device") || Has(error, "is the disk full");
      const History history = ReadHistory(file);
      _exit(clear && Contents(file) == before && history.warnings.empty() &&
                    history.entries.size() == seed
                ? 0
                : 1);
    }
    _exit(3);  // the disk never filled
  }
  const int status = Wait(pid);
  if (status == 77) GTEST_SKIP() << "no mount namespace with a tmpfs can be made here";
  EXPECT_EQ(status, 0);
}

}  // namespace
