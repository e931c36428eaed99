// The one-minute single-core CPU test: repeats a fixed round of work until
// more than 60000 ms have passed, writes a "|" per round to the output box,
// then a result line with the score.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "bench/text.h"

class ByteSet;
class FastByteBuffer;
class SampleBlock;

constexpr int32_t kRoundCap = 1000000;  // largest number of rounds in one run
constexpr double kTestDurationMs = 60000.0;
constexpr double kTimeMargin = 1e-7;
// Passed to both cipher steps of a round.
inline constexpr std::string_view kRoundPassword = "wolmuth305172846kqz";
constexpr int32_t kRoundCipherAlgorithm = 1;  // DES

inline constexpr std::string_view kStartLine = "单核测试中，需要一分钟...\r\n";
inline constexpr std::string_view kResultHead = "\r\n\r\n单核测试完成:  cpu得分:";
inline constexpr std::string_view kResultMiddle = "分， 相当于 奔腾E ";
inline constexpr std::string_view kResultTail = "G\r\n";
inline constexpr std::string_view kProgressMark = "|";

// Runs the test through the installed BenchHost (bench/host.h): the output
// goes to the host's append_text, the clock is the host's uptime_ms, and the
// host's process_events runs after every sample value and every transform.
void RunSingleCoreTest();

// One round on the run's working state: fill the block, take its byte image,
// encrypt, compress, decompress, decrypt, then write the progress mark.
void RunRound(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes);

// The score of a run from its round counter and its final elapsed time.
// The counter is a double so that other drivers can pass counts scaled to a
// minute; a whole count converts exactly.
double ComputeScore(double round_counter, double elapsed_ms);

// Rounds half away from zero to `places` decimals, after a nudge of 1e-12 on
// the scaled magnitude.
double RoundToPlaces(double value, int32_t places);

// The value as printf's "%.13g" writes it, with "." as the decimal point
// whatever the locale.
Text NumberToText(double value);

// Joins the texts in order; an absent (null) text counts as empty.
Text ConcatTexts(std::initializer_list<std::string_view> texts);

// Test seam: the routine the test runs as its round (nullptr restores RunRound).
using RoundRoutine = void (*)(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes);
void SetRoundRoutine(RoundRoutine routine);
