// Shared set-up of the kernel benchmarks: the round's password and the data
// each step of a round works on, made once per process by one whole round on
// a block filled from seed 1.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/byte_set.h"
#include "bench/sample_block.h"
#include "bench/transforms.h"

inline constexpr std::string_view kBenchmarkPassword = "wolmuth305172846kqz";

// The input of each step of a round.
struct RoundData {
  ByteSet image;       // the 1,664,000-byte image of a block filled from seed 1
  ByteSet encrypted;   // after EncryptBytes: 1,664,008 bytes
  ByteSet compressed;  // after CompressBytes
};

// Made by running the round once, which also leaves the allocator in the
// state that a running test keeps it in: glibc adapts its mapping and trim
// thresholds to the largest block freed so far (here the 3.3 MB buffer of
// DecompressBytes). Without that, whether a benchmark pays some 800 page
// faults per call would depend on the order in which the benchmarks run.
inline const RoundData& KernelRoundData() {
  static const RoundData data = [] {
    RoundData d;
    SampleBlock block;
    SeedRandom(1);
    FillSampleBlock(block, [] {});
    FastByteBuffer buffer;
    buffer.SetData(block);
    d.image = buffer.GetBytes();
    d.encrypted = EncryptBytes(d.image, kBenchmarkPassword);
    d.compressed = CompressBytes(d.encrypted);
    const ByteSet decrypted = DecryptBytes(DecompressBytes(d.compressed), kBenchmarkPassword);
    if (!(decrypted == d.image) || d.image.size() != kSampleCount * 8) {
      std::fprintf(stderr, "the round does not give back its image\n");
      std::abort();
    }
    return d;
  }();
  return data;
}
