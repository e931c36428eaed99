// The rules of a comparison verdict: what the runs resolve, disturbed
// sides, unlike settings, and the exit status of --baseline.
#include "results/verdict_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A result of `rounds` rounds in `seconds` on one thread: its score is
// rounds per minute / 100.
JudgedSide Side(const std::string& name, int32_t rounds, int32_t seconds) {
  // With 20 rounds in 1 s the score is 20 * 60 / 1 / 100 = 12.0; the workload and version are the
  // same for every side, so only the changes a test makes set two sides apart.
  JudgedSide side;
  side.name = name;
  side.settings.seconds = seconds;
  side.settings.workload = "zorvandi-round/1";
  side.settings.version = "0.1.0";
  side.score = rounds * 60.0 / seconds / 100.0;
  return side;
}

TEST(JudgeComparison, ABaselineAgainstItselfOrOneRoundApartIsNeverSlower) {
  for (const int32_t seconds : {1, 2, 5, 20, 60}) {
    // At 20 rounds a second, the -1, 0 and +1 deltas sweep a one-round difference at each run
    // length, and none may read as slower.
    const int32_t rounds = 20 * seconds;  // 49 ms rounds
    for (const int32_t delta : {-1, 0, 1}) {
      SCOPED_TRACE(std::to_string(seconds) + " s, " + std::to_string(delta) + " round");
      const Verdict verdict = JudgeComparison(Side("the baseline", rounds, seconds),
                                              Side("this run", rounds + delta, seconds));
      EXPECT_EQ(verdict.judgement, Judgement::kSame) << ComparisonVerdictLine(verdict);
      // Exit status 0 means --baseline accepts the run.
      EXPECT_EQ(BaselineExitStatus(verdict), 0);
    }
  }
}

TEST(JudgeComparison, TwoRoundsApartInOneSecondIsSlower) {
  // 18 against 20 rounds in 1 s is -10 %, twice the 5 % that one round in twenty resolves, so the
  // verdict is slower and names one round's worth as the limit.
  const Verdict verdict = JudgeComparison(Side("the baseline", 20, 1), Side("this run", 18, 1));
  EXPECT_EQ(verdict.judgement, Judgement::kSlower);
  EXPECT_EQ(verdict.resolvable_by, "one round's worth");
  EXPECT_DOUBLE_EQ(verdict.resolvable, 0.05);
  EXPECT_EQ(BaselineExitStatus(verdict), kExitSlowerThanBaseline);
  EXPECT_EQ(ComparisonVerdictLine(verdict), "slower, -10.0 % (beyond 5.0 %, one round's worth)");
}

TEST(JudgeComparison, BeyondTheNoiseFloorOfLongRuns) {
  // At 60 s one round is 1/1200 of the score, so the noise floor sets the limit: 1150 rounds (-4.2
  // %) is slower, 1250 (+4.2 %) faster, and 1170 (-2.5 %) the same.
  const Verdict slower = JudgeComparison(Side("a", 1200, 60), Side("b", 1150, 60));
  EXPECT_EQ(slower.judgement, Judgement::kSlower);
  EXPECT_EQ(slower.resolvable_by, "the noise floor");
  const Verdict same = JudgeComparison(Side("a", 1200, 60), Side("b", 1170, 60));
  EXPECT_EQ(same.judgement, Judgement::kSame);
  const Verdict faster = JudgeComparison(Side("a", 1200, 60), Side("b", 1250, 60));
  EXPECT_EQ(faster.judgement, Judgement::kFaster);
  // A faster run exits 0 just as a same one does.
  EXPECT_EQ(BaselineExitStatus(faster), 0);
}

TEST(JudgeComparison, TheSpreadOfRepeatsMustBeExceeded) {
  JudgedSide first = Side("a", 1200, 60);
  // The three repeats span 12.0 to 12.6, a range of 0.6, which is 4.9 % of the score 12.3; the
  // other side has no repeats of its own.
  first.run_scores = {12.0, 12.6, 12.3};
  first.score = 12.3;
  JudgedSide other = Side("b", 1200, 60);
  other.score = 11.8;  // 4.1 % lower, within the 4.9 % spread
  const Verdict within = JudgeComparison(first, other);
  EXPECT_EQ(within.judgement, Judgement::kSame);
  EXPECT_EQ(within.resolvable_by, "the spread of the repeated runs");
  other.score = 11.6;  // 5.7 % lower
  EXPECT_EQ(JudgeComparison(first, other).judgement, Judgement::kSlower);
}

TEST(JudgeComparison, ARankTestDecidesButNotBelowOneRound) {
  JudgedSide first = Side("a", 1200, 60);
  JudgedSide other = Side("b", 1180, 60);  // 1.7 % lower
  first.run_scores = {12.0, 12.0, 12.0, 12.0, 12.0};
  other.run_scores = {11.8, 11.8, 11.8, 11.8, 11.8};
  // Five equal repeats per side, each of the second below each of the first: with 0.008 as the
  // third argument the verdict is slower, with 0.2 it is the same.
  EXPECT_EQ(JudgeComparison(first, other, 0.008).judgement, Judgement::kSlower);
  EXPECT_EQ(JudgeComparison(first, other, 0.2).judgement, Judgement::kSame);
  // Without the rank test, the noise floor holds.
  EXPECT_EQ(JudgeComparison(first, other).judgement, Judgement::kSame);
  // One round in a second is 5 %: a significant 1.7 % is below it.
  JudgedSide short_first = Side("a", 20, 1);
  JudgedSide short_other = short_first;
  short_other.score = short_first.score * 0.983;
  short_first.run_scores = first.run_scores;
  short_other.run_scores = other.run_scores;
  // At 20 rounds in 1 s one round is 5 %, so the 1.7 % drop stays the same even with these repeats
  // and 0.008.
  EXPECT_EQ(JudgeComparison(short_first, short_other, 0.008).judgement, Judgement::kSame);
}

TEST(JudgeComparison, ADisturbedSideCannotBeJudged) {
  // The 2 s runs of 40 and 38 rounds, both disturbed, that once failed CI.
  JudgedSide baseline = Side("the baseline", 40, 2);
  JudgedSide run = Side("this run", 38, 2);
  baseline.disturbed = true;
  baseline.health_reason = "the rate fell 23 % for 0.4 s at 1.0 s";
  run.disturbed = true;
  // The why text names each disturbed side in turn, joined by a semicolon, with the health reason
  // after a colon where one is set; this run has none.
  const Verdict both = JudgeComparison(baseline, run);
  EXPECT_EQ(both.judgement, Judgement::kInconclusive);
  EXPECT_EQ(both.why,
            "the baseline was disturbed: the rate fell 23 % for 0.4 s at 1.0 s; this run was "
            "disturbed");
  // No speed was judged, so the exit is kExitNotJudged and not kExitSlowerThanBaseline.
  EXPECT_EQ(BaselineExitStatus(both), kExitNotJudged);

  // However large the difference.
  JudgedSide clean = Side("the baseline", 40, 2);
  // Half the baseline's rounds would be -50 %, yet one disturbed side still gives inconclusive.
  JudgedSide slow = Side("this run", 20, 2);
  slow.disturbed = true;
  const Verdict one = JudgeComparison(clean, slow);
  EXPECT_EQ(one.judgement, Judgement::kInconclusive);
  EXPECT_EQ(ComparisonVerdictLine(one), "could not judge: this run was disturbed");
  EXPECT_EQ(BaselineExitStatus(one), kExitNotJudged);
}

TEST(JudgeComparison, UnlikeSettingsAreNotComparedOrWarned) {
  struct Case {
    const char* name;
    void (*change)(RunSettings&);
    Judgement judgement;
    const char* says;
  };
  // Thread count, per-core mode, workload and emulation make two sides not comparable; a different
  // run length or version only adds a note, and with equal scores the judgement stays the same.
  const Case cases[] = {
      {"thread counts", [](RunSettings& s) { s.threads = 2; }, Judgement::kNotComparable,
       "not comparable: a is a run of 1 thread, b a run of 2 threads"},
      {"per-core", [](RunSettings& s) { s.per_core = true; }, Judgement::kNotComparable,
       "not comparable: a is a run of 1 thread, b a per-core run"},
      {"workload", [](RunSettings& s) { s.workload = "zorvandi-round/2"; },
       Judgement::kNotComparable,
       "not comparable: a ran workload zorvandi-round/1, b workload zorvandi-round/2"},
      // A run under an emulator measures the emulator.
      {"emulated", [](RunSettings& s) { s.emulated = true; }, Judgement::kNotComparable,
       "not comparable: a ran natively, b under a CPU emulator"},
      {"run length", [](RunSettings& s) { s.seconds = 60; }, Judgement::kSame,
       "run lengths differ: 5 s against 60 s"},
      {"version", [](RunSettings& s) { s.version = "0.2.0"; }, Judgement::kSame,
       "versions differ: 0.1.0 against 0.2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JudgedSide first = Side("a", 100, 5);
    JudgedSide other = Side("b", 100, 5);
    c.change(other.settings);
    const Verdict verdict = JudgeComparison(first, other);
    EXPECT_EQ(verdict.judgement, c.judgement);
    const std::string line = ComparisonVerdictLine(verdict);
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    // Not comparable exits with kExitNotJudged; the two cases that only add a note exit 0.
    EXPECT_EQ(BaselineExitStatus(verdict), c.judgement == Judgement::kSame ? 0 : kExitNotJudged);
  }
}

TEST(JudgeComparison, UnlikeSettingsWinOverADisturbedSide) {
  JudgedSide first = Side("a", 100, 5);
  JudgedSide other = Side("b", 100, 5);
  other.settings.threads = 2;
  other.disturbed = true;
  // Unlike thread counts give not comparable, not inconclusive, even with one side disturbed.
  EXPECT_EQ(JudgeComparison(first, other).judgement, Judgement::kNotComparable);
}

TEST(JudgeComparison, WarnsOfDifferentEffectiveSpeeds) {
  JudgedSide first = Side("a", 1200, 60);
  JudgedSide other = Side("b", 1200, 60);
  // 3.20 is 8.3 % below 3.49 and 2.86 is 18.1 % below it, so a warning starts somewhere between
  // those two gaps.
  first.effective_speed = 3.49;
  other.effective_speed = 3.20;  // 8 % lower: no warning
  EXPECT_TRUE(JudgeComparison(first, other).warnings.empty());
  other.effective_speed = 2.86;  // 18 % lower
  const Verdict verdict = JudgeComparison(first, other);
  ASSERT_EQ(verdict.warnings.size(), 1u);
  // The warning prints both speeds to two decimals, the first side's first.
  EXPECT_EQ(verdict.warnings[0],
            "they ran at different effective speeds: 3.49 against 2.86 additions per ns");
}

}  // namespace
