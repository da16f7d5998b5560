// The AVX2 step: the block walk of step_blocks.h on 32 columns at a time,
// with AVX2's byte-pair multiply-add and byte blend saving instructions.
// Only this file's own code is compiled for AVX2, and StepGeneration calls it
// only when CpuHasAvx2().
#include "core/step.h"

#if defined(CELLWAVE_HAVE_X86_STEPS)

#include <immintrin.h>

#include <cstdint>

#include "core/cell_area.h"
// Every header with inline code comes before the switch to AVX2: an inline
// function compiled for AVX2 here could be the copy the linker keeps for the
// whole program.
#include "core/step_internal.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "core/step_blocks.h"

namespace cellwave {
namespace {

using step_internal::BlockRow;
using step_internal::SharedSums;

struct Avx2 {
  using Vector = __m256i;
  static constexpr int kWidth = 32;

  static Vector Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector LoadAligned(const std::uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void StoreAligned(std::uint8_t* p, Vector v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector AddWords(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector AddBytes(Vector a, Vector b) { return _mm256_add_epi8(a, b); }
  static Vector SetWords(std::uint16_t w) { return _mm256_set1_epi16(static_cast<short>(w)); }

  static BlockRow<Avx2> RowSums(Vector left, Vector mid, Vector right);
  static Vector Finish(const SharedSums<Avx2>& shared, const BlockRow<Avx2>& third, Vector centre);
};

// As Sse2::RowSums in step.cpp, the pair of cells in each word added by a
// multiply-add.
BlockRow<Avx2> Avx2::RowSums(Vector left, Vector mid, Vector right) {
  const Vector lowByte = _mm256_set1_epi16(0x00FF);
  const Vector one = _mm256_set1_epi8(1);
  const Vector pair = _mm256_maddubs_epi16(mid, one);
  return {_mm256_add_epi16(pair, _mm256_and_si256(left, lowByte)),
          _mm256_add_epi16(pair, _mm256_srli_epi16(right, 8)),
          _mm256_add_epi8(_mm256_add_epi8(_mm256_min_epu8(left, one), _mm256_min_epu8(mid, one)),
                          _mm256_min_epu8(right, one)),
          mid};
}

Avx2::Vector Avx2::Finish(const SharedSums<Avx2>& shared, const BlockRow<Avx2>& third,
                          Vector centre) {
  // The bias F858h as a byte-blend mask picks the high byte of every word.
  const Vector highByte = _mm256_set1_epi16(static_cast<short>(step_internal::kRisingBias));
  const Vector zero = _mm256_setzero_si256();
  const Vector peak = _mm256_set1_epi8(-1);
  const Vector biasedEven = _mm256_adds_epu16(shared.even, third.even);
  const Vector biasedOdd = _mm256_adds_epu16(shared.odd, third.odd);
  const Vector rising = _mm256_blendv_epi8(_mm256_srli_epi16(biasedEven, 3),
                                           _mm256_slli_epi16(biasedOdd, 5), highByte);
  const Vector count = _mm256_add_epi8(shared.count, third.count);
  const Vector isQuiet = _mm256_cmpeq_epi8(centre, zero);
  const Vector isPeak = _mm256_cmpeq_epi8(centre, peak);
  return _mm256_blendv_epi8(_mm256_andnot_si256(isPeak, rising), count, isQuiet);
}

}  // namespace

void StepGenerationAvx2(CellArea& area) {
  step_internal::StepInBlocks<Avx2>(area);
  // The upper halves of the vector registers cleared on the way out: SSE code
  // run after a step that leaves them dirty runs at a fraction of its speed.
  _mm256_zeroupper();
}

}  // namespace cellwave

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // CELLWAVE_HAVE_X86_STEPS
