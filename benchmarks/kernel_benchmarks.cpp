// The kernels of a round, each on the data it sees in the real round, beside
// the reference implementations they are measured against: OpenSSL's DES and
// plain zlib calls.
#include <benchmark/benchmark.h>
#include <zlib.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level DES interface, for comparison only
#include <openssl/des.h>

#include <cstdint>
#include <vector>

#include "bench/des.h"
#include "bench/memory.h"
#include "bench/sample_block.h"
#include "bench/transforms.h"
#include "benchmarks/kernel_fixtures.h"

namespace {

void SetBytes(benchmark::State& state, const ByteSet& input) {
  state.SetBytesProcessed(state.iterations() * int64_t{input.size()});
}

void BM_EncryptBytes(benchmark::State& state) {
  const ByteSet& image = KernelRoundData().image;
  for (auto _ : state) {
    ByteSet encrypted = EncryptBytes(image, kRoundPassword, kCipherAlgorithmDes);
    benchmark::DoNotOptimize(encrypted.data());
  }
  SetBytes(state, image);
}
BENCHMARK(BM_EncryptBytes)->Unit(benchmark::kMillisecond);

void BM_DecryptBytes(benchmark::State& state) {
  const ByteSet& encrypted = KernelRoundData().encrypted;
  for (auto _ : state) {
    ByteSet decrypted = DecryptBytes(encrypted, kRoundPassword, kCipherAlgorithmDes);
    benchmark::DoNotOptimize(decrypted.data());
  }
  SetBytes(state, encrypted);
}
BENCHMARK(BM_DecryptBytes)->Unit(benchmark::kMillisecond);

uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// OpenSSL's DES on the same bytes with the same key (every key byte
// bit-reversed), one call per 8-byte block.
void BM_OpenSslDesEcb(benchmark::State& state) {
  const ByteSet& image = KernelRoundData().image;
  // DES_ecb_encrypt takes its input through a pointer to non-const bytes.
  std::vector<uint8_t> in(image.data(), image.data() + image.size());
  std::vector<uint8_t> out(in.size());
  const DesKey key = FoldKey(kRoundPassword);
  for (auto _ : state) {
    DES_cblock standard_key;
    for (int i = 0; i < 8; ++i) standard_key[i] = ReverseBits(key[i]);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&standard_key, &schedule);
    for (size_t i = 0; i + 8 <= in.size(); i += 8) {
      DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(in.data() + i),
                      reinterpret_cast<DES_cblock*>(out.data() + i), &schedule, DES_ENCRYPT);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, image);
}
BENCHMARK(BM_OpenSslDesEcb)->Unit(benchmark::kMillisecond);

void BM_CompressBytes(benchmark::State& state) {
  const ByteSet& encrypted = KernelRoundData().encrypted;
  for (auto _ : state) {
    ByteSet compressed = CompressBytes(encrypted);
    benchmark::DoNotOptimize(compressed.data());
  }
  SetBytes(state, encrypted);
}
BENCHMARK(BM_CompressBytes)->Unit(benchmark::kMillisecond);

// zlib's one-shot compress on the same bytes into a buffer made beforehand.
void BM_ZlibCompress(benchmark::State& state) {
  const ByteSet& encrypted = KernelRoundData().encrypted;
  const auto n = static_cast<uLong>(encrypted.size());
  std::vector<uint8_t> out(n / 1000 + n + 1024);
  for (auto _ : state) {
    auto length = static_cast<uLongf>(out.size());
    const int status = compress(out.data(), &length, encrypted.data(), n);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, encrypted);
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

void BM_DecompressBytes(benchmark::State& state) {
  const ByteSet& compressed = KernelRoundData().compressed;
  for (auto _ : state) {
    ByteSet decompressed = DecompressBytes(compressed);
    benchmark::DoNotOptimize(decompressed.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{KernelRoundData().encrypted.size()});
}
BENCHMARK(BM_DecompressBytes)->Unit(benchmark::kMillisecond);

// zlib's one-shot uncompress of the same stream into a buffer made beforehand.
void BM_ZlibUncompress(benchmark::State& state) {
  const ByteSet& compressed = KernelRoundData().compressed;
  std::vector<uint8_t> out(2 * static_cast<size_t>(KernelRoundData().encrypted.size()));
  for (auto _ : state) {
    auto length = static_cast<uLongf>(out.size());
    const int status = uncompress(out.data(), &length, compressed.data() + 8,
                                  static_cast<uLong>(compressed.size() - 8));
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{KernelRoundData().encrypted.size()});
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

void BM_FillSampleBlock(benchmark::State& state) {
  SampleBlock block;
  SeedRandom(1);
  for (auto _ : state) {
    FillSampleBlock(block, [] {});
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSampleCount} * 8);
}
BENCHMARK(BM_FillSampleBlock)->Unit(benchmark::kMillisecond);

void BM_ByteImage(benchmark::State& state) {
  SampleBlock block;
  SeedRandom(1);
  FillSampleBlock(block, [] {});
  FastByteBuffer buffer;
  for (auto _ : state) {
    buffer.SetData(block);
    ByteSet image = buffer.GetBytes();
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSampleCount} * 8);
}
BENCHMARK(BM_ByteImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The heap policy of the programs that run rounds, so that the kernels are
  // measured as the test runs them.
  KeepLargeBlocksInHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
