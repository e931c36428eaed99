#include "results/result_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

ResultText ReadResultText(const std::filesystem::path& file) {
  ResultText result;
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    result.error = "cannot read it: " + std::string(std::strerror(EISDIR));
    return result;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    result.error = "cannot read it: " + std::string(std::strerror(errno));
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    result.error = "cannot read it: " + std::string(std::strerror(errno));
    return result;
  }
  result.text = text.str();
  return result;
}

LoadedResult ReadResultFile(const std::filesystem::path& file) {
  ResultText text = ReadResultText(file);
  if (!text.error.empty()) {
    LoadedResult loaded;
    loaded.error = std::move(text.error);
    return loaded;
  }
  return ParseResult(text.text, file.filename().string());
}
