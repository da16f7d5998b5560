// The AVX2 step, compiled for AVX2 by function attributes only, so that
// nothing else in the program can pick up AVX2 code; StepGeneration calls it
// only when CpuHasAvx2().
#include "core/step.h"

#if defined(CELLWAVE_HAVE_X86_STEPS)

#include <immintrin.h>

#include "core/step_internal.h"

#define CELLWAVE_AVX2 __attribute__((target("avx2"), always_inline))

namespace cellwave {
namespace {

// As RowSse2 in step.cpp, for 32 columns x to x + 31.
struct RowAvx2 {
  __m256i even, odd, count, centre;
};

CELLWAVE_AVX2 inline RowAvx2 RowSumsAvx2(const std::uint8_t* p) {
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i mid = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  // Cells x + 2i and x + 2i + 1 added in one instruction.
  const __m256i pair = _mm256_maddubs_epi16(mid, one);
  RowAvx2 row;
  row.even = _mm256_add_epi16(pair, _mm256_and_si256(left, lowByte));
  row.odd = _mm256_add_epi16(pair, _mm256_srli_epi16(right, 8));
  row.count = _mm256_add_epi8(
      _mm256_add_epi8(_mm256_min_epu8(left, one), _mm256_min_epu8(mid, one)),
      _mm256_min_epu8(right, one));
  row.centre = mid;
  return row;
}

CELLWAVE_AVX2 inline __m256i CombineAvx2(const RowAvx2& above, const RowAvx2& row,
                                         const RowAvx2& below) {
  const __m256i max8 = _mm256_set1_epi16(255);
  const __m256i eleven = _mm256_set1_epi8(11);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i peak = _mm256_set1_epi8(-1);
  const __m256i sumEven = _mm256_add_epi16(_mm256_add_epi16(above.even, row.even), below.even);
  const __m256i sumOdd = _mm256_add_epi16(_mm256_add_epi16(above.odd, row.odd), below.odd);
  const __m256i eighthEven = _mm256_min_epu16(_mm256_srli_epi16(sumEven, 3), max8);
  const __m256i eighthOdd = _mm256_min_epu16(_mm256_srli_epi16(sumOdd, 3), max8);
  const __m256i rising =
      _mm256_adds_epu8(_mm256_or_si256(eighthEven, _mm256_slli_epi16(eighthOdd, 8)), eleven);
  const __m256i count = _mm256_add_epi8(_mm256_add_epi8(above.count, row.count), below.count);
  const __m256i isQuiet = _mm256_cmpeq_epi8(row.centre, zero);
  const __m256i isPeak = _mm256_cmpeq_epi8(row.centre, peak);
  return _mm256_blendv_epi8(_mm256_andnot_si256(isPeak, rising), count, isQuiet);
}

}  // namespace

__attribute__((target("avx2"))) void StepGenerationAvx2(CellArea& area) {
  step_internal::CopyShownToWork(area);
  const std::uint8_t* work = area.bytes.data();
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  // Columns 1 to 158 in blocks of 32; the last block (127 to 158) overlaps
  // the one before it so that no load leaves the row.
  static constexpr int kStarts[] = {1, 33, 65, 97, 127};
  for (const int x : kStarts) {
    const std::uint8_t* column = work + x;
    std::uint8_t* out = shown + x;
    RowAvx2 above = RowSumsAvx2(column);
    RowAvx2 row = RowSumsAvx2(column + kGridWidth);
    for (int y = 1; y < kGridHeight - 1; ++y) {
      const RowAvx2 below = RowSumsAvx2(column + (y + 1) * kGridWidth);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + y * kGridWidth),
                          CombineAvx2(above, row, below));
      above = row;
      row = below;
    }
  }
  step_internal::ClearBorders(area);
}

}  // namespace cellwave

#endif  // CELLWAVE_HAVE_X86_STEPS
