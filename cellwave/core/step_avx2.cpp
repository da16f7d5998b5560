// The AVX2 step, the SSE2 step of step.cpp on 32 columns at a time, with
// AVX2's byte-pair multiply-add and byte blend saving instructions. It is
// compiled for AVX2 by function attributes only, so that nothing else in the
// program can pick up AVX2 code; StepGeneration calls it only when
// CpuHasAvx2().
#include "core/step.h"

#if defined(CELLWAVE_HAVE_X86_STEPS)

#include <immintrin.h>

#include "core/step_internal.h"

#define CELLWAVE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace cellwave {
namespace {

struct RowAvx2 {
  __m256i even, odd;  // H, by column parity
  __m256i count;      // C
  __m256i centre;     // the cells themselves
};

CELLWAVE_AVX2_INLINE RowAvx2 RowSumsAvx2(__m256i left, __m256i mid, __m256i right) {
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i pair = _mm256_maddubs_epi16(mid, one);  // cells x + 2i and x + 2i + 1
  RowAvx2 row;
  row.even = _mm256_add_epi16(pair, _mm256_and_si256(left, lowByte));
  row.odd = _mm256_add_epi16(pair, _mm256_srli_epi16(right, 8));
  row.count =
      _mm256_add_epi8(_mm256_add_epi8(_mm256_min_epu8(left, one), _mm256_min_epu8(mid, one)),
                      _mm256_min_epu8(right, one));
  row.centre = mid;
  return row;
}

CELLWAVE_AVX2_INLINE RowAvx2 LoadRowAvx2(const std::uint8_t* cells) {
  return RowSumsAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells - 1)),
                     _mm256_load_si256(reinterpret_cast<const __m256i*>(cells)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + 1)));
}

struct SharedAvx2 {
  __m256i even, odd, count;
};

CELLWAVE_AVX2_INLINE SharedAvx2 ShareAvx2(const RowAvx2& upper, const RowAvx2& lower) {
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(step_internal::kRisingBias));
  return SharedAvx2{_mm256_add_epi16(_mm256_add_epi16(upper.even, lower.even), bias),
                    _mm256_add_epi16(_mm256_add_epi16(upper.odd, lower.odd), bias),
                    _mm256_add_epi8(upper.count, lower.count)};
}

CELLWAVE_AVX2_INLINE __m256i FinishAvx2(const SharedAvx2& shared, const RowAvx2& third,
                                        __m256i centre) {
  // The bias F858h as a byte-blend mask picks the high byte of every word.
  const __m256i highByte = _mm256_set1_epi16(static_cast<short>(step_internal::kRisingBias));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i peak = _mm256_set1_epi8(-1);
  const __m256i biasedEven = _mm256_adds_epu16(shared.even, third.even);
  const __m256i biasedOdd = _mm256_adds_epu16(shared.odd, third.odd);
  const __m256i rising = _mm256_blendv_epi8(_mm256_srli_epi16(biasedEven, 3),
                                            _mm256_slli_epi16(biasedOdd, 5), highByte);
  const __m256i count = _mm256_add_epi8(shared.count, third.count);
  const __m256i isQuiet = _mm256_cmpeq_epi8(centre, zero);
  const __m256i isPeak = _mm256_cmpeq_epi8(centre, peak);
  return _mm256_blendv_epi8(_mm256_andnot_si256(isPeak, rising), count, isQuiet);
}

template <bool kBorderBlock>
CELLWAVE_AVX2_INLINE void StepBlockAvx2(const std::uint8_t* work, std::uint8_t* shown, int x,
                                        RowAvx2 top, __m256i keep) {
  RowAvx2 above = top;
  RowAvx2 row = LoadRowAvx2(work + kGridWidth + x);
  for (int y = 1; y < kGridHeight - 1; y += 2) {
    // Row y is finished before row y + 2 is loaded, which keeps the values
    // alive at one time within the 16 vector registers.
    const RowAvx2 below = LoadRowAvx2(work + (y + 1) * kGridWidth + x);
    const SharedAvx2 shared = ShareAvx2(row, below);
    __m256i first = FinishAvx2(shared, above, row.centre);
    if constexpr (kBorderBlock) first = _mm256_and_si256(first, keep);
    _mm256_store_si256(reinterpret_cast<__m256i*>(shown + y * kGridWidth + x), first);
    const RowAvx2 next = LoadRowAvx2(work + (y + 2) * kGridWidth + x);
    __m256i second = FinishAvx2(shared, next, below.centre);
    if constexpr (kBorderBlock) second = _mm256_and_si256(second, keep);
    _mm256_store_si256(reinterpret_cast<__m256i*>(shown + (y + 1) * kGridWidth + x), second);
    above = below;
    row = next;
  }
}

}  // namespace

__attribute__((target("avx2"))) void StepGenerationAvx2(CellArea& area) {
  constexpr int kBlock = 32;
  constexpr int kLastBlock = kGridWidth - kBlock;
  step_internal::CopyShownToWork(area);
  const std::uint8_t* work = area.bytes.data();
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  const std::uint8_t* mask = step_internal::kBorderColumnMask.data();
  const step_internal::FirstLeft firstLeft(work);
  StepBlockAvx2<true>(
      work, shown, 0,
      RowSumsAvx2(_mm256_load_si256(reinterpret_cast<const __m256i*>(firstLeft.bytes)),
                  _mm256_load_si256(reinterpret_cast<const __m256i*>(work)),
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(work + 1))),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask)));
  for (int x = kBlock; x < kLastBlock; x += kBlock) {
    StepBlockAvx2<false>(work, shown, x, LoadRowAvx2(work + x), _mm256_setzero_si256());
  }
  StepBlockAvx2<true>(work, shown, kLastBlock, LoadRowAvx2(work + kLastBlock),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                          mask + step_internal::kBorderColumnMask.size() - kBlock)));
  step_internal::ClearEdgeRows(area);
}

}  // namespace cellwave

#endif  // CELLWAVE_HAVE_X86_STEPS
