// The steps of one round of the CPU test, shared by the window's test and
// any other driver of the same workload.
#pragma once

#include <string_view>

#include "bench/byte_set.h"
#include "bench/sample_block.h"
#include "bench/transforms.h"

// Both cipher steps of a round use this password with DES
// (kCipherAlgorithmDes).
inline constexpr std::string_view kRoundPassword = "wolmuth305172846kqz";

// Names the work of a round in results, so that later tools can refuse to
// compare unlike results: change it with any change to the steps below or to
// what they are given (sizes, password, algorithm, compression settings).
inline constexpr const char* kRoundWorkload = "zorvandi-round/1";

enum class RoundStage { kFill, kImage, kEncrypt, kCompress, kDecompress, kDecrypt };
inline constexpr int kRoundStageCount = 6;

// Runs the six steps of a round in their order: fill the block (with `step`
// after every stored value), take its byte image, then encrypt, compress,
// decompress and decrypt, with `step` after each transform. Each result
// replaces `current_bytes`, releasing the one before. `stage_done(stage,
// current_bytes)` runs after each stage's own work and before the step that
// follows it; the window passes one that does nothing.
template <typename Step, typename StageDone>
void RunRoundSteps(SampleBlock& block, FastByteBuffer& buffer, ByteSet& current_bytes, Step&& step,
                   StageDone&& stage_done) {
  FillSampleBlock(block, step);
  stage_done(RoundStage::kFill, current_bytes);
  buffer.SetData(block);
  current_bytes = buffer.GetBytes();
  stage_done(RoundStage::kImage, current_bytes);
  current_bytes = EncryptBytes(current_bytes, kRoundPassword, kCipherAlgorithmDes);
  stage_done(RoundStage::kEncrypt, current_bytes);
  step();
  current_bytes = CompressBytes(current_bytes);
  stage_done(RoundStage::kCompress, current_bytes);
  step();
  current_bytes = DecompressBytes(current_bytes);
  stage_done(RoundStage::kDecompress, current_bytes);
  step();
  current_bytes = DecryptBytes(current_bytes, kRoundPassword, kCipherAlgorithmDes);
  stage_done(RoundStage::kDecrypt, current_bytes);
  step();
}
