#include "results/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "results/history_reader.h"
#include "results/json_input.h"
#include "results/plural.h"

namespace {

constexpr const char* kFolderName = "zorvandi";
constexpr const char* kFileName = "results.jsonl";

std::string ErrnoText(int error) { return std::strerror(error); }

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Whether the file is empty or its last byte is a newline. When that cannot
// be told, no: an empty line costs nothing, a line glued to a torn one is lost.
bool EndsWithNewline(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  if (status.st_size == 0) return true;
  char last = 0;
  return pread(fd, &last, 1, status.st_size - 1) == 1 && last == '\n';
}

// Holds an exclusive or shared flock on a file while it lives.
class FileLock {
 public:
  FileLock(int fd, int operation) : fd_(fd) {
    while (flock(fd_, operation) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() { flock(fd_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// Ignores SIGXFSZ while it lives, so that a write beyond the limit on file
// sizes fails with EFBIG instead of ending the program without a word.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// The lines of a file, read in pieces. A line longer than kMaxResultBytes is
// not kept: only that it was too long.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line into `line` (without its newline); false at the end or on
  // an error (then Error() is set).
  bool Next(std::string& line, bool& whole, bool& too_long) {
    line.clear();
    whole = false;
    too_long = false;
    for (;;) {
      if (start_ == end_ && !Fill()) return !line.empty() || too_long;
      const char* begin = buffer_ + start_;
      const void* newline = std::memchr(begin, '\n', end_ - start_);
      const std::size_t count =
          newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin)
                  : end_ - start_;
      if (line.size() + count > kMaxResultBytes) {
        too_long = true;
        line.clear();
        line.shrink_to_fit();
      } else if (!too_long) {
        line.append(begin, count);
      }
      start_ += count;
      if (newline) {
        ++start_;
        whole = true;
        return true;
      }
    }
  }
  int Error() const { return error_; }

 private:
  bool Fill() {
    for (;;) {
      const ssize_t count = read(fd_, buffer_, sizeof buffer_);
      if (count > 0) {
        start_ = 0;
        end_ = static_cast<std::size_t>(count);
        return true;
      }
      if (count == 0) return false;
      if (errno != EINTR) {
        error_ = errno;
        return false;
      }
    }
  }

  int fd_;
  char buffer_[65536];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  int error_ = 0;
};

// Creates `folder` and the folders above it that are missing, readable by
// their owner only, as the XDG base directory rules ask. Returns 0 or the
// errno of the failure.
int CreateFolders(const std::filesystem::path& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (const int error = CreateFolders(parent); error != 0) return error;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

// Each line of the history, as a saved run or a damaged line.
void ReadLines(int fd, History& history) {
  LineReader reader(fd);
  std::string line;
  bool whole = false;
  bool too_long = false;
  int32_t line_number = 0;
  while (reader.Next(line, whole, too_long)) {
    ++line_number;
    if (line.empty() && !too_long) continue;
    HistoryLineRead read;
    if (too_long) {
      read.damage = "longer than " + std::to_string(kMaxResultBytes >> 30) + " GiB";
    } else if (read = ReadHistoryEntry(line); !whole) {
      read.entry.reset();
      read.damage = "cut short";
    }
    if (!read.entry) {
      const std::string file = history.file.string();
      history.warnings.push_back(file + ": line " + std::to_string(line_number) +
                                 (!whole
                                      ? " is incomplete (a save was cut short) and was skipped"
                                      : " is not a saved result and was skipped: " + read.damage));
      history.damaged.push_back({line_number, history.entries.size(), read.damage});
      continue;
    }
    read.entry->number = static_cast<int32_t>(history.entries.size()) + 1;
    history.entries.push_back(std::move(*read.entry));
  }
  if (reader.Error() != 0) {
    history.error = "cannot read " + history.file.string() + ": " + ErrnoText(reader.Error());
  }
}

}  // namespace

HistoryLocation HistoryFile(const char* xdg_data_home, const char* home) {
  HistoryLocation location;
  std::filesystem::path data_home;
  if (IsAbsolute(xdg_data_home)) {
    data_home = xdg_data_home;
  } else if (IsAbsolute(home)) {
    data_home = std::filesystem::path(home) / ".local" / "share";
  } else {
    location.error =
        "cannot find the history folder: neither XDG_DATA_HOME nor HOME is an absolute path";
    return location;
  }
  location.file = data_home / kFolderName / kFileName;
  return location;
}

std::string AppendHistoryLine(const std::filesystem::path& file, std::string_view line) {
  if (const int error = CreateFolders(file.parent_path()); error != 0) {
    return "cannot create the folder " + file.parent_path().string() + ": " + ErrnoText(error);
  }
  const int fd = open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot open " + file.string() + ": " + ErrnoText(errno);
  // Held until the file is closed: no other writer appends between the look
  // at the last byte and this line, or into a line cut back off.
  const FileLock lock(fd, LOCK_EX);
  const FileSizeSignalIgnored no_signal;

  // Opened for reading too, to look at the last byte. A save cut short by a
  // crash left a last line without its newline: end it
  // here, so that it stays a line of its own (skipped when read) instead of
  // swallowing this one.
  std::string text;
  if (!EndsWithNewline(fd)) text += '\n';
  text += line;

  ssize_t written = -1;
  do {
    written = write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  std::string failure;
  if (written < 0) {
    failure = "cannot write to " + file.string() + ": " + ErrnoText(errno);
    if (errno == EFBIG) failure += " (beyond the limit on file sizes, ulimit -f)";
  } else if (static_cast<std::size_t>(written) != text.size()) {
    failure = "cannot write to " + file.string() + ": only " + std::to_string(written) + " of " +
              std::to_string(text.size()) +
              " bytes were written (is the disk full, or a limit on file sizes reached?)";
    // Take the partial line back off: the file ends where this write ended.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end >= written) (void)!ftruncate(fd, end - written);
  } else if (fdatasync(fd) != 0) {
    failure = "cannot write to " + file.string() + ": " + ErrnoText(errno);
  }
  if (close(fd) != 0 && failure.empty()) {
    failure = "cannot write to " + file.string() + ": " + ErrnoText(errno);
  }
  return failure;
}

History ReadHistory(const std::filesystem::path& file) {
  History history;
  history.file = file;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) history.error = "cannot read " + file.string() + ": " + ErrnoText(errno);
    return history;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int error = errno;
    close(fd);
    history.error = "cannot read " + file.string() + ": " +
                    (S_ISDIR(status.st_mode) ? ErrnoText(EISDIR)
                     : error != 0            ? ErrnoText(error)
                                             : std::string("not a regular file"));
    return history;
  }
  {
    // Shared with other readers; no writer's line is half there meanwhile.
    const FileLock lock(fd, LOCK_SH);
    ReadLines(fd, history);
  }
  close(fd);
  return history;
}

bool IsHistoryReference(std::string_view argument) {
  return !argument.empty() && argument.front() == '@';
}

HistoryPick PickFromHistory(const History& history, std::string_view reference) {
  HistoryPick pick;
  const std::string name(reference);
  if (history.entries.empty()) {
    pick.error =
        name + ": no saved runs in " + history.file.string() + " (zorvandi-bench --save adds one)";
    return pick;
  }
  if (reference == "@last") {
    pick.entry = &history.entries.back();
    return pick;
  }
  if (reference == "@best") {
    for (const HistoryEntry& entry : history.entries) {
      if (entry.score && (!pick.entry || *entry.score > *pick.entry->score)) pick.entry = &entry;
    }
    if (!pick.entry) pick.error = name + ": no saved run has a score";
    return pick;
  }
  const std::string_view digits = reference.substr(1);
  const bool numeric = !digits.empty() && digits.size() <= 9 &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!numeric) {
    pick.error = name + ": not @last, @best or @N (a saved run's number)";
    return pick;
  }
  const std::size_t number = std::stoul(std::string(digits));
  if (number < 1 || number > history.entries.size()) {
    pick.error = name + ": the history holds " +
                 Plural(static_cast<int64_t>(history.entries.size()), "saved run") + " (@1 to @" +
                 std::to_string(history.entries.size()) + ")";
    return pick;
  }
  pick.entry = &history.entries[number - 1];
  return pick;
}
