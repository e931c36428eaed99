/*
 * Reads a result's JSON from a file or from text already in hand, then hands it to the result,
 * fleet-host or whole-record reader; callers name the source and label, these functions choose the
 * input path.
 */
#include "results/result_file.h"

#include "results/json_input.h"

namespace {

// A set `file` takes precedence; `text` is parsed only when no path is given.
JsonInput InputOf(const ResultSource& source) {
  return source.file ? ReadJsonFile(*source.file) : ParseJsonInput(source.text);
}

}  // namespace

LoadedResult ReadResultFile(const std::filesystem::path& file) {
  return ResultOf(ReadJsonFile(file), file.filename().string());
}

LoadedResult ReadResult(const ResultSource& source, std::string label) {
  return ResultOf(InputOf(source), std::move(label));
}

LoadedFleetHost ReadFleetHost(const ResultSource& source, std::string label) {
  return FleetHostOf(InputOf(source), std::move(label));
}

LoadedRecord ReadResultRecordFile(const std::filesystem::path& file) {
  return RecordFromJson(ReadJsonFile(file, JsonDetail::kWhole));
}
