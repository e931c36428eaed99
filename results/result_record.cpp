/*
 * Derives a record's headline score and overall health from its runs, and computes its figures
 * once, on first request.
 */
#include "results/result_record.h"

#include "measure/statistics.h"

std::optional<double> ResultRecord::Score() const {
  const std::optional<ScoreSpread> spread = SpreadOf(series.Scores());
  if (Interrupted() || !spread) return std::nullopt;
  return spread->median;
}

bool ResultRecord::Clean() const {
  bool clean = !series.runs.empty();
  // An empty series starts false, so it is never clean.
  for (const RunRecord& run : series.runs) clean = clean && run.verdict.clean;
  return clean;
}

const ResultFigures& ResultRecord::Figures() const {
  if (!figures) figures = FiguresOf(series, options.seconds);
  return *figures;
}
