// Shared set-up of the kernel benchmarks: the data each step of a round works
// on, made once per process by one whole round on a block filled from seed 1.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "bench/byte_set.h"
#include "bench/round.h"
#include "bench/sample_block.h"
#include "bench/transforms.h"

// The input of each step of a round.
struct RoundData {
  ByteSet image;       // the 1,664,000-byte image of a block filled from seed 1
  ByteSet encrypted;   // after EncryptBytes: 1,664,008 bytes
  ByteSet compressed;  // after CompressBytes
};

// Made by running the round once, which also grows the heap to the size that
// a running test keeps it at: under the heap policy that main sets
// (KeepLargeBlocksInHeap), the round's blocks of 1.6 to 3.3 MB come from the
// heap and stay there when freed. The benchmarks that use this data then run
// on heap memory that is already mapped, and none of them pays the page
// faults of growing the heap, whichever runs first.
inline const RoundData& KernelRoundData() {
  static const RoundData data = [] {
    RoundData d;
    SampleBlock block;
    SeedRandom(1);
    FillSampleBlock(block, [] {});
    FastByteBuffer buffer;
    buffer.SetData(block);
    d.image = buffer.GetBytes();
    d.encrypted = EncryptBytes(d.image, kRoundPassword);
    d.compressed = CompressBytes(d.encrypted);
    const ByteSet decrypted = DecryptBytes(DecompressBytes(d.compressed), kRoundPassword);
    if (!(decrypted == d.image) || d.image.size() != kSampleCount * 8) {
      std::fprintf(stderr, "the round does not give back its image\n");
      std::abort();
    }
    return d;
  }();
  return data;
}
