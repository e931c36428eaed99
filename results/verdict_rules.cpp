/*
 * Judges one result against another. It first refuses settings that change what the score
 * measures, then marks disturbed sides inconclusive, and only then weighs the score difference
 * against the largest resolvable share. Warnings and the difference are filled in before any early
 * return, so every verdict carries them. The remaining functions turn a finished Verdict into text
 * and an exit status.
 */
#include "results/verdict_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "measure/statistics.h"

namespace {

std::vector<double> ScoresOf(const JudgedSide& side) {
  // An empty run list stands for one run of the headline score, so its spread is 0 and it counts
  // as a single run against kRankMinRuns.
  return side.run_scores.empty() ? std::vector<double>{side.score} : side.run_scores;
}

std::string Threads(int32_t threads) {
  return fmt::format("{} thread{}", threads, threads == 1 ? "" : "s");
}

std::string Kind(const RunSettings& settings) {
  return settings.per_core ? "a per-core run" : "a run of " + Threads(settings.threads);
}

// Why the two cannot be compared, or nothing when they can.
std::optional<std::string> Unlike(const JudgedSide& first, const JudgedSide& other) {
  const RunSettings& a = first.settings;
  const RunSettings& b = other.settings;
  // Only the first mismatch is named, checked in the order thread shape, emulation, workload.
  if (a.per_core != b.per_core || a.threads != b.threads) {
    return fmt::format("{} is {}, {} {}", first.name, Kind(a), other.name, Kind(b));
  }
  if (a.emulated != b.emulated) {
    const auto how = [](bool emulated) { return emulated ? "under a CPU emulator" : "natively"; };
    return fmt::format("{} ran {}, {} {}", first.name, how(a.emulated), other.name,
                       how(b.emulated));
  }
  // Workloads are compared only when both sides name one, so a result that does not name its
  // workload is still compared.
  if (!a.workload.empty() && !b.workload.empty() && a.workload != b.workload) {
    return fmt::format("{} ran workload {}, {} workload {}", first.name, a.workload, other.name,
                       b.workload);
  }
  return std::nullopt;
}

std::vector<std::string> Warnings(const JudgedSide& first, const JudgedSide& other) {
  std::vector<std::string> warnings;
  const RunSettings& a = first.settings;
  const RunSettings& b = other.settings;
  if (a.seconds != b.seconds) {
    warnings.push_back(fmt::format("run lengths differ: {} s against {} s", a.seconds, b.seconds));
  }
  if (!a.version.empty() && !b.version.empty() && a.version != b.version) {
    warnings.push_back(fmt::format("versions differ: {} against {}", a.version, b.version));
  }
  // Warns when the speeds differ by more than kSpeedWarningShare of the first; for example, 2.0
  // against 2.3 is 15 %.
  if (first.effective_speed && other.effective_speed && *first.effective_speed > 0.0 &&
      std::abs(*other.effective_speed / *first.effective_speed - 1.0) > kSpeedWarningShare) {
    warnings.push_back(fmt::format(
        "they ran at different effective speeds: {:.2f} against {:.2f} additions per ns",
        *first.effective_speed, *other.effective_speed));
  }
  return warnings;
}

}  // namespace

// For example, a 60 s run gives 0.01 and a 2 s run gives 0.3; a non-positive length gives 0.
double RoundWorth(int32_t seconds) { return seconds > 0 ? 60.0 / seconds / 100.0 : 0.0; }

double RunSpread(const std::vector<double>& run_scores) {
  if (run_scores.size() < 2) return 0.0;
  const auto [low, high] = std::minmax_element(run_scores.begin(), run_scores.end());
  const double median = PercentileOf(run_scores, 50.0);
  // For example, {9, 10, 12} gives (12 - 9) / 10 = 0.3.
  return median > 0.0 ? (*high - *low) / median : 0.0;
}

Verdict JudgeComparison(const JudgedSide& first, const JudgedSide& other,
                        std::optional<double> rank_test_p) {
  Verdict verdict;
  verdict.warnings = Warnings(first, other);
  // Set before the comparability check, so even kNotComparable carries the difference; with a
  // non-positive first score it stays 0.
  if (first.score > 0.0) verdict.difference = other.score / first.score - 1.0;
  if (const std::optional<std::string> unlike = Unlike(first, other)) {
    verdict.judgement = Judgement::kNotComparable;
    verdict.why = *unlike;
    return verdict;
  }
  // Both sides are checked, so when both are disturbed the reason names each, joined by "; ".
  for (const JudgedSide* side : {&first, &other}) {
    if (!side->disturbed) continue;
    verdict.judgement = Judgement::kInconclusive;
    if (!verdict.why.empty()) verdict.why += "; ";
    verdict.why += side->name + " was disturbed";
    if (!side->health_reason.empty()) verdict.why += ": " + side->health_reason;
  }
  // A first score that is not positive cannot scale a round's worth, so the verdict stays kSame
  // with resolvable 0.
  if (verdict.judgement == Judgement::kInconclusive || !(first.score > 0.0)) return verdict;

  // Each score counts whole rounds, so each is short of its true rate by
  // less than one round's worth; their difference is off by less than the
  // larger of the two.
  const double round_share =
      std::max(RoundWorth(first.settings.seconds), RoundWorth(other.settings.seconds)) /
      first.score;
  // With a first score of 2.0 and both runs 60 s long, the round's worth of 0.01 is 0.5 % of the
  // score.
  verdict.resolvable = round_share;
  verdict.resolvable_by = "one round's worth";
  const std::vector<double> first_runs = ScoresOf(first);
  const std::vector<double> other_runs = ScoresOf(other);
  const bool ranked =
      rank_test_p && first_runs.size() >= kRankMinRuns && other_runs.size() >= kRankMinRuns;
  // With a rank test, the spread and the noise floor are skipped, so only one round's worth bounds
  // the difference.
  if (!ranked) {
    const double spread = std::max(RunSpread(first_runs), RunSpread(other_runs));
    if (spread > verdict.resolvable) {
      verdict.resolvable = spread;
      verdict.resolvable_by = "the spread of the repeated runs";
    }
    if (kMachineNoiseShare > verdict.resolvable) {
      verdict.resolvable = kMachineNoiseShare;
      verdict.resolvable_by = "the noise floor";
    }
  }
  // For example, a difference of -0.06 against a resolvable 0.05 is resolved; the allowance keeps
  // a difference of exactly 0.05 from counting.
  const bool resolved = std::abs(verdict.difference) > verdict.resolvable * (1.0 + kRoundAllowance);
  // Without a rank test the resolution alone decides; with one, p must also be below
  // kRankSignificance.
  const bool significant = !ranked || *rank_test_p < kRankSignificance;
  if (resolved && significant) {
    verdict.judgement = verdict.difference > 0.0 ? Judgement::kFaster : Judgement::kSlower;
  }
  return verdict;
}

std::string_view JudgementText(Judgement judgement) {
  switch (judgement) {
    case Judgement::kFaster:
      return "faster";
    case Judgement::kSlower:
      return "slower";
    case Judgement::kInconclusive:
      return "could not judge";
    case Judgement::kNotComparable:
      return "not comparable";
    case Judgement::kSame:
      break;
  }
  return "same";
}

std::string ComparisonVerdictLine(const Verdict& verdict) {
  std::string line;
  switch (verdict.judgement) {
    case Judgement::kInconclusive:
    case Judgement::kNotComparable:
      line = fmt::format("{}: {}", JudgementText(verdict.judgement), verdict.why);
      break;
    case Judgement::kFaster:
    case Judgement::kSlower:
      line = fmt::format("{}, {:+.1f} % (beyond {:.1f} %, {})", JudgementText(verdict.judgement),
                         verdict.difference * 100.0, verdict.resolvable * 100.0,
                         verdict.resolvable_by);
      break;
    case Judgement::kSame:
      line = fmt::format("same, {:+.1f} % (within {:.1f} %, {})", verdict.difference * 100.0,
                         verdict.resolvable * 100.0, verdict.resolvable_by);
      break;
  }
  // Warnings follow any judgement, kNotComparable included.
  for (const std::string& warning : verdict.warnings) line += "; " + warning;
  return line;
}

// kSame and kFaster fall through to 0.
int BaselineExitStatus(const Verdict& verdict) {
  switch (verdict.judgement) {
    case Judgement::kSlower:
      return kExitSlowerThanBaseline;
    case Judgement::kInconclusive:
    case Judgement::kNotComparable:
      return kExitNotJudged;
    case Judgement::kSame:
    case Judgement::kFaster:
      break;
  }
  return 0;
}
