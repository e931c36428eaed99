/*
 * Looks up each round stage's report name in a fixed table and turns a score into text through
 * NumberToText.
 */
#include "measure/run_texts.h"

#include <array>

#include "bench/text.h"

namespace {

constexpr std::array<std::string_view, kRoundStageCount> kStageNames = {
    "fill", "image", "encrypt", "compress", "decompress", "decrypt"};

}  // namespace

std::string_view StageName(RoundStage stage) {
  // The enum's value is the index, so the names must keep the stages' order.
  return kStageNames[static_cast<std::size_t>(stage)];
}

std::string ScoreText(double score) {
  const Text text = NumberToText(score);
  return std::string(text.data(), text.size());
}
