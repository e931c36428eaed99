// How every report names and writes a run's figures: the names of the
// round's stages and the score as the window writes it.
#pragma once

#include <string>
#include <string_view>

#include "bench/round.h"

// The name of a stage in the reports and the JSON: "fill", "image", "encrypt",
// "compress", "decompress", "decrypt".
std::string_view StageName(RoundStage stage);

// The score as the window writes it in its result line ("%.13g").
std::string ScoreText(double score);
