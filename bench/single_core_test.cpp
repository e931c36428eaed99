/*
 * Runs the one-minute single-core test with its own time loop, and holds the scoring and text
 * helpers it needs. RunSingleCoreTest seeds the random source, writes the start line, and calls
 * the installed round routine until the clock or the round cap ends the loop. It then scores with
 * ComputeScore and writes the result line built by NumberToText and ConcatTexts. The block, buffer
 * and byte set carry over from round to round and are released after the result line.
 */
#include "bench/single_core_test.h"

#include <charconv>
#include <cmath>

#include "bench/byte_set.h"
#include "bench/host.h"
#include "bench/round.h"
#include "bench/sample_block.h"
#include "bench/uptime.h"

namespace {

RoundRoutine g_round = &RunRound;

constexpr double kTimeTermNumerator = 6.0;
constexpr double kScale = 100.0;
constexpr double kScoreOffset = 1.0;
constexpr int32_t kTimeTermPlaces = 2;

}  // namespace

void SetRoundRoutine(RoundRoutine routine) { g_round = routine != nullptr ? routine : &RunRound; }

void RunRound(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes) {
  const BenchHost& host = CurrentBenchHost();
  RunRoundSteps(block, buffer, current_bytes, host.process_events,
                [](RoundStage, const ByteSet&) {});
  host.append_text(kProgressMark);
}

void RunSingleCoreTest() {
  const BenchHost& host = CurrentBenchHost();
  SampleBlock block;
  FastByteBuffer buffer;
  ByteSet current_bytes;

  SeedRandom(host.uptime_ms());
  host.append_text(kStartLine);
  // The start line is written before the clock starts.
  const int32_t start_ms = host.uptime_ms();

  int32_t round_counter = 0;
  while (true) {
    ++round_counter;
    // The counter is raised before the cap check, so a run ended by the cap is scored with
    // kRoundCap + 1.
    if (round_counter > kRoundCap) break;
    g_round(block, buffer, current_bytes);
    // Whole milliseconds: 60001 ms ends the loop, 60000 ms does not.
    const double elapsed_ms = ElapsedMs(start_ms, host.uptime_ms());
    if (elapsed_ms - kTestDurationMs > kTimeMargin) break;
  }

  // The score takes a fresh reading, not the one of the last time rule.
  const double score =
      ComputeScore(static_cast<double>(round_counter), ElapsedMs(start_ms, host.uptime_ms()));
  {
    const Text score_text = NumberToText(score);
    const Text line =
        ConcatTexts({kResultHead, score_text, kResultMiddle, score_text, kResultTail});
    host.append_text(line);
  }

  block.Release();
  buffer.Clear();
  current_bytes = ByteSet();
}

// Example: 1200 rounds in 60001 ms give q = 600.01 and 6 / q = 0.0099998, which rounds to 0.01, so
// the score is (1200 + 0.01 - 1) / 100 = 11.9901.
double ComputeScore(double round_counter, double elapsed_ms) {
  const double q = elapsed_ms / kScale;
  const double time_term = RoundToPlaces(kTimeTermNumerator / q, kTimeTermPlaces);
  return (round_counter + time_term - kScoreOffset) / kScale;
}

double RoundToPlaces(double value, int32_t places) {
  // Zero comes back as it is, sign included.
  if (value == 0.0) return value;
  const double scale = std::pow(10.0, places);
  const double f = std::fabs(value) * scale;
  const double g = f + 1e-12;
  double n = std::trunc(g);
  // Example: 0.125 at 2 places gives f = 12.5; the nudge lifts g just above it, n = 12 and the
  // fraction is at least 0.5, so n = 13 and the result is 0.13; -0.125 gives -0.13 through
  // copysign.
  if (g - n >= 0.5) n += 1.0;
  return std::copysign(n / scale, value);
}

Text NumberToText(double value) {
  // std::to_chars writes as printf does in the C locale, whatever the
  // process's locale is.
  char digits[64];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 13);
  // The text ends at result.ptr, where to_chars stopped writing; it adds no terminator.
  return Text(digits, result.ptr);
}

Text ConcatTexts(std::initializer_list<std::string_view> texts) {
  std::size_t total = 0;
  for (const std::string_view text : texts) total += text.size();
  Text joined;
  // With capacity reserved for the summed length, the appends below need no further allocation.
  joined.reserve(total);
  for (const std::string_view text : texts) {
    if (!text.empty()) joined.append(text.data(), text.size());
  }
  return joined;
}
