#include "bench/des.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---------------------------------------------------------------------------
// The tables of FIPS 46-3, with the 1-based bit numbers as printed there.

constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

constexpr uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                      26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                      3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kLeftShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1 ... S8, each as printed: row r (0 ... 3), column c (0 ... 15) at 16r + c.
constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// ---------------------------------------------------------------------------
// The round's representation.
//
// The halves L and R live in 32-bit words with bit 1 of the standard as the
// most significant bit, each rotated left by one place. In that form the
// expansion E needs no bit moves: the 6-bit group of S-box 2j + 2 lies in byte
// 3 - j of R itself, and the group of S-box 2j + 1 in byte 3 - j of R rotated
// right by four places. The round keys are stored with the same layout, so a
// round is two XORs, two masks and eight table look-ups.

// The expansion has the regular shape that this layout relies on: group j
// holds the bits 4j ... 4j + 5 of R, counted cyclically.
constexpr bool ExpansionIsRegular() {
  for (int i = 0; i < 48; ++i) {
    const int group = i / 6;
    const int bit = (4 * group + i % 6 + 31) % 32 + 1;
    if (kExpansion[i] != bit) return false;
  }
  return true;
}
static_assert(ExpansionIsRegular());

// The eight S-box tables of the round: entry v of table j is the output of
// S-box j + 1 for the 6-bit input v (first bit most significant), moved to
// its place by P and rotated left by one like the halves.
struct SpTables {
  uint32_t entries[8][64];
};

constexpr SpTables MakeSpTables() {
  SpTables tables{};
  for (int box = 0; box < 8; ++box) {
    for (int v = 0; v < 64; ++v) {
      const int row = ((v >> 4) & 2) | (v & 1);
      const int column = (v >> 1) & 0xF;
      const uint32_t before_p = uint32_t{kSBoxes[box][16 * row + column]} << (28 - 4 * box);
      uint32_t after_p = 0;
      for (int i = 0; i < 32; ++i) {
        after_p |= ((before_p >> (32 - kPermutation[i])) & 1u) << (31 - i);
      }
      tables.entries[box][v] = std::rotl(after_p, 1);
    }
  }
  return tables;
}

constexpr SpTables kSp = MakeSpTables();

// Exchanges the bits of (a >> shift) selected by mask with the same bits of b.
constexpr void SwapBits(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
  const uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

// IP by five exchanges of bit groups between the halves. In: the block as two
// big-endian words; out: L0 and R0, rotated left by one.
constexpr void InitialPermutation(uint32_t& left, uint32_t& right) {
  SwapBits(left, right, 4, 0x0F0F0F0Fu);
  SwapBits(left, right, 16, 0x0000FFFFu);
  SwapBits(right, left, 2, 0x33333333u);
  SwapBits(right, left, 8, 0x00FF00FFu);
  right = std::rotl(right, 1);
  const uint32_t t = (left ^ right) & 0xAAAAAAAAu;
  left ^= t;
  right ^= t;
  left = std::rotl(left, 1);
}

// IP^-1, the same steps undone in reverse order. In: the preoutput R16 L16,
// rotated left by one; out: the block as two big-endian words.
constexpr void FinalPermutation(uint32_t& left, uint32_t& right) {
  left = std::rotr(left, 1);
  const uint32_t t = (left ^ right) & 0xAAAAAAAAu;
  left ^= t;
  right ^= t;
  right = std::rotr(right, 1);
  SwapBits(right, left, 8, 0x00FF00FFu);
  SwapBits(right, left, 2, 0x33333333u);
  SwapBits(left, right, 16, 0x0000FFFFu);
  SwapBits(left, right, 4, 0x0F0F0F0Fu);
}

// Both routines agree with the printed tables. They are linear over GF(2), so
// checking every single-bit block checks every block.
constexpr uint64_t ApplyTable(const uint8_t (&table)[64], uint64_t block) {
  uint64_t out = 0;
  for (int i = 0; i < 64; ++i) out |= ((block >> (64 - table[i])) & 1u) << (63 - i);
  return out;
}

constexpr bool PermutationsMatchTables() {
  for (int bit = 0; bit < 64; ++bit) {
    const uint64_t block = uint64_t{1} << bit;
    uint32_t left = static_cast<uint32_t>(block >> 32);
    uint32_t right = static_cast<uint32_t>(block);
    InitialPermutation(left, right);
    const uint64_t permuted = uint64_t{std::rotr(left, 1)} << 32 | std::rotr(right, 1);
    if (permuted != ApplyTable(kInitialPermutation, block)) return false;

    left = std::rotl(static_cast<uint32_t>(block >> 32), 1);
    right = std::rotl(static_cast<uint32_t>(block), 1);
    FinalPermutation(left, right);
    if ((uint64_t{left} << 32 | right) != ApplyTable(kFinalPermutation, block)) return false;
  }
  return true;
}
static_assert(PermutationsMatchTables());

// ---------------------------------------------------------------------------
// The block routine.

constexpr uint32_t kGroupMask = 0x3F3F3F3Fu;

// The tables and the round keys of one call, side by side on the stack. Both
// are then addressed relative to the stack pointer, which leaves one more
// register for the blocks in flight; the copy costs 2 KB per call.
struct Workspace {
  SpTables sp;
  uint32_t keys[32];
};

// The cipher function f(R, K) in the round's representation: two XORs with
// the round key, two masks and eight look-ups.
[[gnu::always_inline]] inline uint32_t Feistel(const SpTables& sp, uint32_t right,
                                               uint32_t key_odd_boxes, uint32_t key_even_boxes) {
  const uint32_t u = (std::rotr(right, 4) ^ key_odd_boxes) & kGroupMask;
  const uint32_t t = (right ^ key_even_boxes) & kGroupMask;
  return sp.entries[0][u >> 24] ^ sp.entries[2][(u >> 16) & 0xFF] ^ sp.entries[4][(u >> 8) & 0xFF] ^
         sp.entries[6][u & 0xFF] ^ sp.entries[1][t >> 24] ^ sp.entries[3][(t >> 16) & 0xFF] ^
         sp.entries[5][(t >> 8) & 0xFF] ^ sp.entries[7][t & 0xFF];
}

inline uint32_t LoadBigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline void StoreBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Blocks processed side by side. A round is a chain of dependent steps (the
// look-ups wait for the index, the XORs for the look-ups), so one block alone
// leaves most of the processor idle; four independent blocks fill it without
// running out of registers.
constexpr int kLanes = 4;

// The 16 rounds on kCount blocks at once, their rounds interleaved. In: L0
// and R0 of each block; out: L16 and R16 (after an even number of rounds the
// halves are back in their places, without moves).
template <int kCount>
[[gnu::always_inline]] inline void RunRounds(const Workspace& ws, uint32_t (&left)[kCount],
                                             uint32_t (&right)[kCount]) {
  for (int round = 0; round < 16; round += 2) {
    const uint32_t* k = ws.keys + 2 * round;
    for (int lane = 0; lane < kCount; ++lane) {
      left[lane] ^= Feistel(ws.sp, right[lane], k[0], k[1]);
    }
    for (int lane = 0; lane < kCount; ++lane) {
      right[lane] ^= Feistel(ws.sp, left[lane], k[2], k[3]);
    }
  }
}

// Runs kCount consecutive blocks through the cipher, the permutations one
// block after the other. The preoutput of a block is R16 L16.
template <int kCount>
[[gnu::always_inline]] inline void CryptBlocks(const Workspace& ws, uint8_t* blocks) {
  uint32_t left[kCount];
  uint32_t right[kCount];
  for (int lane = 0; lane < kCount; ++lane) {
    left[lane] = LoadBigEndian32(blocks + 8 * lane);
    right[lane] = LoadBigEndian32(blocks + 8 * lane + 4);
    InitialPermutation(left[lane], right[lane]);
  }
  RunRounds(ws, left, right);
  for (int lane = 0; lane < kCount; ++lane) {
    FinalPermutation(right[lane], left[lane]);
    StoreBigEndian32(blocks + 8 * lane, right[lane]);
    StoreBigEndian32(blocks + 8 * lane + 4, left[lane]);
  }
}

#if defined(__SSE2__)

// The same permutations on four blocks at once, one block per 32-bit lane of
// a vector. They run beside the integer work of the rounds instead of taking
// its place, which makes the whole routine some 7 % faster.
inline __m128i Broadcast(uint32_t v) { return _mm_set1_epi32(static_cast<int32_t>(v)); }

template <int kShift>
inline void SwapBits4(__m128i& a, __m128i& b, uint32_t mask) {
  const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(a, kShift), b), Broadcast(mask));
  b = _mm_xor_si128(b, t);
  a = _mm_xor_si128(a, _mm_slli_epi32(t, kShift));
}

template <int kShift>
inline __m128i RotateLeft4(__m128i v) {
  return _mm_or_si128(_mm_slli_epi32(v, kShift), _mm_srli_epi32(v, 32 - kShift));
}

inline void SwapOddBits4(__m128i& a, __m128i& b) {
  const __m128i t = _mm_and_si128(_mm_xor_si128(a, b), Broadcast(0xAAAAAAAAu));
  a = _mm_xor_si128(a, t);
  b = _mm_xor_si128(b, t);
}

// Reverses the bytes of each 32-bit lane: swap the bytes of each 16-bit half,
// then the halves.
inline __m128i ByteSwap4(__m128i v) {
  v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
}

// Four consecutive blocks, IP and IP^-1 as the scalar routines above
// (checked against the tables) but in vector lanes.
[[gnu::always_inline]] inline void CryptGroup(const Workspace& ws, uint8_t* blocks) {
  static_assert(kLanes == 4);
  const __m128i first = ByteSwap4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks)));
  const __m128i second = ByteSwap4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16)));
  // The first words of the four blocks, and the second words.
  __m128i l =
      _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second), 0x88));
  __m128i r =
      _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(first), _mm_castsi128_ps(second), 0xDD));
  SwapBits4<4>(l, r, 0x0F0F0F0Fu);
  SwapBits4<16>(l, r, 0x0000FFFFu);
  SwapBits4<2>(r, l, 0x33333333u);
  SwapBits4<8>(r, l, 0x00FF00FFu);
  r = RotateLeft4<1>(r);
  SwapOddBits4(l, r);
  l = RotateLeft4<1>(l);

  alignas(16) uint32_t left[kLanes];
  alignas(16) uint32_t right[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(left), l);
  _mm_store_si128(reinterpret_cast<__m128i*>(right), r);
  RunRounds(ws, left, right);
  __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(right));  // R16
  __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(left));   // L16

  a = RotateLeft4<31>(a);
  SwapOddBits4(a, b);
  b = RotateLeft4<31>(b);
  SwapBits4<8>(b, a, 0x00FF00FFu);
  SwapBits4<2>(b, a, 0x33333333u);
  SwapBits4<16>(a, b, 0x0000FFFFu);
  SwapBits4<4>(a, b, 0x0F0F0F0Fu);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks), ByteSwap4(_mm_unpacklo_epi32(a, b)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(blocks + 16), ByteSwap4(_mm_unpackhi_epi32(a, b)));
}

#else

[[gnu::always_inline]] inline void CryptGroup(const Workspace& ws, uint8_t* blocks) {
  CryptBlocks<kLanes>(ws, blocks);
}

#endif

}  // namespace

DesKey FoldKey(std::string_view password) {
  DesKey key{};
  for (size_t i = 0; i < password.size(); ++i) key[i % 8] ^= static_cast<uint8_t>(password[i]);
  return key;
}

DesKeySchedule MakeDesKeySchedule(const DesKey& key, DesDirection direction) {
  // Key bit n (1 ... 64) is bit (n - 1) mod 8 of key byte (n - 1) / 8,
  // counting the bits of a byte from the least significant one.
  const auto key_bit = [&key](int n) -> uint32_t {
    return (key[(n - 1) / 8] >> ((n - 1) % 8)) & 1u;
  };
  uint32_t c = 0;  // 28 bits each, bit 1 of the standard most significant
  uint32_t d = 0;
  for (int i = 0; i < 28; ++i) {
    c = c << 1 | key_bit(kPermutedChoice1[i]);
    d = d << 1 | key_bit(kPermutedChoice1[28 + i]);
  }
  DesKeySchedule schedule{};
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kLeftShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFFu;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFFu;
    }
    const uint64_t cd = uint64_t{c} << 28 | d;  // bit 1 of CD at position 55
    uint32_t groups[8] = {};
    for (int i = 0; i < 48; ++i) {
      const auto bit = static_cast<uint32_t>((cd >> (56 - kPermutedChoice2[i])) & 1u);
      groups[i / 6] |= bit << (5 - i % 6);
    }
    const int slot = direction == DesDirection::kEncrypt ? round : 15 - round;
    schedule.words[2 * slot] = groups[0] << 24 | groups[2] << 16 | groups[4] << 8 | groups[6];
    schedule.words[2 * slot + 1] = groups[1] << 24 | groups[3] << 16 | groups[5] << 8 | groups[7];
  }
  return schedule;
}

void DesEcbInPlace(const DesKeySchedule& schedule, uint8_t* data, size_t block_count) {
  Workspace ws;
  std::memcpy(&ws.sp, &kSp, sizeof ws.sp);
  std::memcpy(ws.keys, schedule.words, sizeof ws.keys);
  size_t done = 0;
  for (; block_count - done >= kLanes; done += kLanes) CryptGroup(ws, data + 8 * done);
  for (; done < block_count; ++done) CryptBlocks<1>(ws, data + 8 * done);
}
