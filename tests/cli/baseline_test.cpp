// The verdict rules through the command: --baseline against a copy of a
// result and against one a round apart never says "slower"; results of
// unlike settings are refused by compare and --baseline alike, and a
// disturbed side is not judged. Hand-made result files; the runs are
// three rounds long on a clock that stands still.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bench/byte_set.h"
#include "bench/round.h"
#include "cli/bench_command.h"
#include "command_fixture.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The clock of the time rule stands still until the third round is done:
// every run is three rounds of a one-second run.
thread_local int32_t t_fake_ms = 0;
int32_t FakeUptime() { return t_fake_ms; }

class BaselineTest : public CommandFixture {
 protected:
  Outcome Run(const std::vector<std::string>& args) {
    CommandEnvironment environment = Environment();
    environment.online_cpus = 2;
    environment.uptime_ms = &FakeUptime;
    environment.round_hook = [](int32_t, int32_t round, RoundStage stage, ByteSet&) {
      if (stage == RoundStage::kDecrypt) t_fake_ms = round == 3 ? 1001 : 0;
    };
    return CommandFixture::Run(args, environment);
  }

  // A result of this machine as --json writes it, written to `name`.
  nlohmann::ordered_json MadeHere() {
    const Outcome made = Run({"--seconds", "1", "--json", "--seed", "7"});
    EXPECT_TRUE(made.status == 0 || made.status == kExitNotJudged) << made.err;
    return nlohmann::ordered_json::parse(made.out);
  }
};

bool Clean(const nlohmann::json& result) { return result["health"] == "clean"; }

// The run's status against a baseline: 0 when both sides are clean and
// alike, 6 when either was disturbed; never 4 for a result no slower than
// one round's worth.
TEST_F(BaselineTest, ACopyAndAResultOneRoundApartNeverGiveStatus4) {
  const nlohmann::ordered_json made = MadeHere();
  ASSERT_TRUE(made["score"].is_number());
  nlohmann::ordered_json round_apart = made;
  // One round more in the baseline's one second: 0.6 more of the score.
  round_apart["score"] = made["score"].get<double>() + 0.6;
  round_apart["runs"][0]["score"] = round_apart["score"];
  const struct {
    const char* name;
    nlohmann::ordered_json baseline;
  } cases[] = {{"copy.json", made}, {"round-apart.json", round_apart}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write(c.name, c.baseline.dump(2));
    const Outcome run = Run({"--seconds", "1", "--seed", "7", "--json", "--baseline", file});
    ASSERT_NE(run.status, 4) << run.out;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    const nlohmann::json& verdict = json["baseline_comparison"]["results"][1]["against_first"];
    const bool judged = Clean(json) && Clean(c.baseline);
    EXPECT_EQ(run.status, judged ? 0 : kExitNotJudged) << verdict;
    EXPECT_EQ(verdict["judgement"], judged ? "same" : "could not judge") << verdict;
    EXPECT_NE(verdict["judgement"], "slower");
  }
}

TEST_F(BaselineTest, ADisturbedBaselineIsNotJudgedAndSaysWhy) {
  nlohmann::ordered_json baseline = MadeHere();
  // Far faster than this run: it would be "slower" if it could be judged.
  baseline["score"] = 100000.0;
  baseline["runs"][0]["score"] = 100000.0;
  baseline["health"] = "disturbed";
  baseline["runs"][0]["health"]["reasons"] = {"the rate fell 22 % for 0.4 s at 2.2 s"};
  const std::string file = Write("disturbed.json", baseline.dump(2));
  const Outcome run = Run({"--seconds", "1", "--baseline", file});
  EXPECT_EQ(run.status, kExitNotJudged) << run.out;
  EXPECT_TRUE(Has(run.out,
                  "this run against disturbed.json: could not judge: disturbed.json was "
                  "disturbed: the rate fell 22 % for 0.4 s at 2.2 s"))
      << run.out;
}

// Unlike settings: refused by --baseline with status 6 and by compare with
// status 6, each naming the difference; a per-core result against a run of
// the whole machine alike.
TEST_F(BaselineTest, UnlikeResultsAreRefusedByCompareAndBaseline) {
  const nlohmann::ordered_json made = MadeHere();
  nlohmann::ordered_json two_threads = made;
  two_threads["threads"] = 2;
  // Each run's one thread as two, which together ran its rounds.
  for (nlohmann::ordered_json& run : two_threads["runs"]) {
    for (auto field = run.begin(); field != run.end(); ++field) {
      if (!field.key().ends_with("_per_thread") || field->size() != 1) continue;
      field->push_back((*field)[0]);
    }
    const int64_t rounds = run["rounds_per_thread"][0].get<int64_t>();
    run["rounds_per_thread"] = {rounds / 2, rounds - rounds / 2};
  }
  nlohmann::ordered_json per_core = made;
  per_core["per_core"] = {{{"cpu", 0}, {"score", made["score"]}, {"runs", {1}}}};
  const struct {
    const char* name;
    nlohmann::ordered_json other;
    const char* why;
  } cases[] = {
      {"two.json", two_threads, "is a run of 2 threads, "},
      {"per-core.json", per_core, "is a per-core run, "},
  };
  const std::string here = Write("here.json", made.dump(2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write(c.name, c.other.dump(2));
    const Outcome baseline = Run({"--seconds", "1", "--baseline", file});
    EXPECT_EQ(baseline.status, kExitNotJudged);
    EXPECT_TRUE(Has(baseline.out, std::string("this run against ") + c.name + ": not comparable: " +
                                      c.name + " " + c.why + "this run a run of 1 thread"))
        << baseline.out;

    const Outcome compared = Run({"compare", file, here});
    EXPECT_EQ(compared.status, kExitNotJudged);
    EXPECT_TRUE(Has(compared.out, std::string("here.json against ") + c.name +
                                      ": not comparable: " + c.name + " " + c.why))
        << compared.out;
    EXPECT_TRUE(Has(compared.err, std::string("zorvandi-bench: not comparable: ") + c.name))
        << compared.err;
  }
  // Alike results compare with status 0.
  const Outcome alike = Run({"compare", here, here});
  EXPECT_EQ(alike.status, 0) << alike.err;
}

}  // namespace
