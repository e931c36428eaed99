#include "results/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "results/plural.h"
#include "results/result_json.h"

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

// The file's bytes into `text`; a missing file reads as empty. Returns the
// reason it cannot be read, or an empty text.
std::string ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::string() : ErrnoText(errno);
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    return ErrnoText(EISDIR);
  }
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return ErrnoText(error);
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(fd);
  return {};
}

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
  } else if (static_cast<std::size_t>(written) != text.size()) {
    failure = "cannot write to " + file.string() + ": only " + std::to_string(written) + " of " +
              std::to_string(text.size()) + " bytes were written (is the disk full?)";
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
  std::string text;
  if (std::string error = ReadWholeFile(file, text); !error.empty()) {
    history.error = "cannot read " + file.string() + ": " + error;
    return history;
  }

  std::size_t start = 0;
  int32_t line_number = 0;
  while (start < text.size()) {
    ++line_number;
    const std::size_t end = text.find('\n', start);
    const bool whole = end != std::string::npos;
    const std::string_view line(text.data() + start, (whole ? end : text.size()) - start);
    start = whole ? end + 1 : text.size();
    if (line.empty()) continue;
    std::optional<HistoryEntry> entry = ParseHistoryEntry(line);
    if (!whole || !entry) {
      const bool last = start >= text.size();
      history.warnings.push_back(file.string() + ": line " + std::to_string(line_number) +
                                 (last ? " is incomplete (a save was cut short) and was skipped"
                                       : " is not a saved result and was skipped"));
      continue;
    }
    entry->number = static_cast<int32_t>(history.entries.size()) + 1;
    history.entries.push_back(std::move(*entry));
  }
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
