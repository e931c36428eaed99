#include "results/result_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// A part of the file name: no '/', no leading '.', nothing a shell would
// need quoted.
std::string NamePart(std::string_view text) {
  std::string part;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    part += plain ? c : '_';
  }
  if (!part.empty() && part.front() == '.') part.front() = '_';
  return part;
}

std::string ShortName(const std::string& name) { return name.substr(0, name.find('.')); }

std::string Failure(const std::filesystem::path& folder, int error) {
  return fmt::format("cannot write into {}: {}", folder.string(), std::strerror(error));
}

// Writes all of `text` to `fd`, through interrupted and short writes.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes and flushes the temporary file, a new one; an error number or 0.
// A file that was made but not written whole is removed again; one that
// existed (another writer's) is left alone.
int WriteTemporary(const std::filesystem::path& file, std::string_view json) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = WriteAll(fd, json);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) unlink(file.c_str());
  return error;
}

}  // namespace

std::string ResultFileName(const HostFacts& host, std::time_t started_at, int64_t pid,
                           uint64_t random) {
  std::string name = NamePart(host.name.empty() ? "unknown-host" : host.name);
  if (!host.node.empty() && host.node != host.name && host.node != ShortName(host.name)) {
    name += '.';
    name += NamePart(host.node);
  }
  if (!host.job_id.empty()) {
    name += '.';
    name += NamePart(host.job_id);
  }
  std::tm utc{};
  gmtime_r(&started_at, &utc);
  char start[32];
  std::strftime(start, sizeof start, "%Y%m%dT%H%M%SZ", &utc);
  return fmt::format("{}.{}.{}.{:012x}.json", name, start, pid, random & 0xffffffffffffULL);
}

SavedResultFile SaveResultInFolder(const std::filesystem::path& folder, const std::string& name,
                                   std::string_view json) {
  SavedResultFile saved;
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  if (created) {
    saved.error =
        fmt::format("cannot create the folder {}: {}", folder.string(), created.message());
    return saved;
  }
  // Appended piece by piece, not "." + ...: GCC 12 warns wrongly on that.
  std::string hidden = ".";
  hidden += name;
  hidden += ".tmp";
  const std::filesystem::path temporary = folder / hidden;
  const std::filesystem::path file = folder / name;
  if (const int error = WriteTemporary(temporary, json); error != 0) {
    saved.error = Failure(folder, error);
    return saved;
  }
  if (rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    saved.error = Failure(folder, error);
    return saved;
  }
  // The rename is durable once the folder's entry is on the disk. Some file
  // systems cannot flush a folder (EINVAL); the file itself already is.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    if (fsync(dir) != 0 && errno != EINVAL) saved.error = Failure(folder, errno);
    close(dir);
  }
  saved.file = file;
  return saved;
}
