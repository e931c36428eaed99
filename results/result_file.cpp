#include "results/result_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

LoadedResult ReadResultFile(const std::filesystem::path& file) {
  const std::string label = file.filename().string();
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    LoadedResult loaded;
    loaded.error = "cannot read it: " + std::string(std::strerror(EISDIR));
    return loaded;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    LoadedResult loaded;
    loaded.error = "cannot read it: " + std::string(std::strerror(errno));
    return loaded;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    LoadedResult loaded;
    loaded.error = "cannot read it: " + std::string(std::strerror(errno));
    return loaded;
  }
  return ParseResult(text.str(), label);
}

namespace {

// The file's text, or why it cannot be read.
std::string ReadText(const std::filesystem::path& file, std::string& text) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    return "cannot read it: " + std::string(std::strerror(EISDIR));
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read it: " + std::string(std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return "cannot read it: " + std::string(std::strerror(errno));
  text = content.str();
  return {};
}

}  // namespace

LoadedRecord ReadResultRecordFile(const std::filesystem::path& file) {
  std::string text;
  if (std::string error = ReadText(file, text); !error.empty()) {
    LoadedRecord loaded;
    loaded.error = std::move(error);
    return loaded;
  }
  return ParseResultRecord(text);
}
