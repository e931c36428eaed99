// The driver of the one-minute single-core CPU test: repeats the round until
// more than 60000 ms have passed, writes a "|" per round to the output box,
// then a result line with the score.
#pragma once

#include <string_view>

class ByteSet;
class FastByteBuffer;
class SampleBlock;

inline constexpr std::string_view kStartLine = "单核测试中，需要一分钟...\r\n";
inline constexpr std::string_view kResultHead = "\r\n\r\n单核测试完成:  cpu得分:";
inline constexpr std::string_view kResultMiddle = "分， 相当于 奔腾E ";
inline constexpr std::string_view kResultTail = "G\r\n";
inline constexpr std::string_view kProgressMark = "|";

// Runs the test through the installed BenchHost (bench/host.h): the output
// goes to the host's append_text, the clock is the host's uptime_ms, and the
// host's process_events runs after every sample value and every transform.
// The host's observer, where it is set, hears of the start, of every round
// and of the end with the score the result line shows.
void RunSingleCoreTest();

// One round on the run's working state: fill the block, take its byte image,
// encrypt, compress, decompress, decrypt, then write the progress mark.
void RunRound(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes);

// Test seam: the routine the test runs as its round (nullptr restores RunRound).
using RoundRoutine = void (*)(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes);
void SetRoundRoutine(RoundRoutine routine);
