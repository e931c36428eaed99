#include "results/result_file.h"

#include "results/json_input.h"

LoadedResult ReadResultFile(const std::filesystem::path& file) {
  return ResultOf(ReadJsonFile(file), file.filename().string());
}
