// Writes the seed corpora of the readers' fuzzers: results as --json writes
// them (of one and more threads and runs, per core, interrupted), and
// histories of such lines with a torn last line and a damaged one.
#include <cstdio>
#include <string>
#include <vector>

#include "results/result_json.h"
#include "tests/results/shaped_result.h"

namespace {

// Succeeds only if the open, the full write and the close all succeed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Six records: three plain shapes (the third built with an extra argument), one verified with its
// seed cleared, one per core with a single run and two per-core entries, and one with a stop
// signal set and its last run's last thread flagged as interrupted.
std::vector<ResultRecord> Records() {
  std::vector<ResultRecord> records = {ShapedRecord(1, 1), ShapedRecord(2, 3),
                                       ShapedRecord(3, 2, 150.0)};
  ResultRecord verified = ShapedRecord(1, 2);
  verified.options.verify = true;
  verified.options.seed.reset();
  records.push_back(verified);
  ResultRecord per_core = ShapedRecord(1, 2);
  per_core.options.per_core = true;
  per_core.options.runs = 1;
  per_core.per_core = {{0, 11.0}, {1, 11.5}};
  records.push_back(per_core);
  ResultRecord interrupted = ShapedRecord(2, 2);
  interrupted.series.stop_signal = 2;
  interrupted.series.runs.back().result.threads.back().interrupted = true;
  records.push_back(interrupted);
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  std::string history;
  int count = 0;
  for (const ResultRecord& record : Records()) {
    const std::string name = "/seed_" + std::to_string(count++);
    ok = ok && WriteFile(dir + "/result_reader" + name, ResultJson(record));
    // `count` has already been incremented, so the first record gets 1000000001 and each line gets
    // a distinct second argument.
    const std::string line = HistoryLine(record, 1000000000 + count);
    ok = ok && WriteFile(dir + "/history_reader" + name, line);
    // The lines are joined in order to form the whole-history seed below.
    history += line;
  }
  ok = ok && WriteFile(dir + "/history_reader/seed_history", history);
  // The damaged seed is the full history, then a line that is not JSON, then the first third of
  // the history cut by byte count, so its end can fall inside a line.
  ok = ok && WriteFile(dir + "/history_reader/seed_damaged",
                       history + "not json\n" + history.substr(0, history.size() / 3));
  return ok ? 0 : 1;
}
