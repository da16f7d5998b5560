#include "core/step.h"

#include <algorithm>

#include "core/step_internal.h"

#if defined(CELLWAVE_HAVE_X86_STEPS)
#include <emmintrin.h>
#endif

namespace cellwave {

using step_internal::ClearBorders;
using step_internal::CopyShownToWork;

// How every variant computes the rule. For an interior cell at
// (y, x) with v = work[y][x]:
//   H(r, x) = work[r][x-1] + work[r][x] + work[r][x+1]    (16 bits, <= 765)
//   C(r, x) = number of non-zero cells among those three  (<= 3)
//   S = H(y-1, x) + H(y, x) + H(y+1, x),  N = C(y-1, x) + C(y, x) + C(y+1, x)
//   shown[y][x] = v == 0 ? N : v == 255 ? 0 : min(255, S / 8 + 11)
// S is the rule's 16-bit sum of the nine cells and N its count of non-zero
// cells (v, when 0, does not count), so this is the rule itself, only summed
// in another order. Each row's H and C are formed once and serve three rows.

void StepGenerationPortable(CellArea& area) {
  CopyShownToWork(area);
  const std::uint8_t* work = area.bytes.data();
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  // Three rows of H and C, used round-robin: row r sits in slot r % 3.
  std::uint16_t h[3][kGridWidth];
  std::uint8_t c[3][kGridWidth];
  const auto rowSums = [&](int row) {
    const std::uint8_t* w = work + row * kGridWidth;
    std::uint16_t* hr = h[row % 3];
    std::uint8_t* cr = c[row % 3];
    for (int x = 1; x < kGridWidth - 1; ++x) {
      hr[x] = static_cast<std::uint16_t>(w[x - 1] + w[x] + w[x + 1]);
      cr[x] = static_cast<std::uint8_t>((w[x - 1] != 0) + (w[x] != 0) + (w[x + 1] != 0));
    }
  };
  rowSums(0);
  rowSums(1);
  for (int y = 1; y < kGridHeight - 1; ++y) {
    rowSums(y + 1);
    const std::uint16_t* h0 = h[(y - 1) % 3];
    const std::uint16_t* h1 = h[y % 3];
    const std::uint16_t* h2 = h[(y + 1) % 3];
    const std::uint8_t* c0 = c[(y - 1) % 3];
    const std::uint8_t* c1 = c[y % 3];
    const std::uint8_t* c2 = c[(y + 1) % 3];
    const std::uint8_t* w = work + y * kGridWidth;
    std::uint8_t* out = shown + y * kGridWidth;
    for (int x = 1; x < kGridWidth - 1; ++x) {
      const unsigned s = unsigned{h0[x]} + h1[x] + h2[x];
      const unsigned rising = std::min(255u, s / 8 + 11);
      const unsigned n = unsigned{c0[x]} + c1[x] + c2[x];
      const std::uint8_t v = w[x];
      out[x] = static_cast<std::uint8_t>(v == 0 ? n : v == 255 ? 0 : rising);
    }
  }
  ClearBorders(area);
}

#if defined(CELLWAVE_HAVE_X86_STEPS)
namespace {

// One row's sums for 16 columns x to x + 15, 16-bit lanes split by parity:
// lane i of `even` holds H(x + 2i), of `odd` H(x + 2i + 1). `count` holds C
// per byte; `centre` the cells themselves.
struct RowSse2 {
  __m128i even, odd, count, centre;
};

inline RowSse2 RowSumsSse2(const std::uint8_t* p) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i one = _mm_set1_epi8(1);
  const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
  const __m128i mid = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  // Word i of mid holds cells x + 2i (low byte) and x + 2i + 1 (high byte);
  // the low byte of left's word i is cell x + 2i - 1, the high byte of
  // right's word i is cell x + 2i + 2.
  const __m128i pair = _mm_add_epi16(_mm_and_si128(mid, lowByte), _mm_srli_epi16(mid, 8));
  RowSse2 row;
  row.even = _mm_add_epi16(pair, _mm_and_si128(left, lowByte));
  row.odd = _mm_add_epi16(pair, _mm_srli_epi16(right, 8));
  row.count = _mm_add_epi8(_mm_add_epi8(_mm_min_epu8(left, one), _mm_min_epu8(mid, one)),
                           _mm_min_epu8(right, one));
  row.centre = mid;
  return row;
}

inline __m128i CombineSse2(const RowSse2& above, const RowSse2& row, const RowSse2& below) {
  const __m128i max8 = _mm_set1_epi16(255);
  const __m128i eleven = _mm_set1_epi8(11);
  const __m128i zero = _mm_setzero_si128();
  const __m128i peak = _mm_set1_epi8(-1);
  const __m128i sumEven = _mm_add_epi16(_mm_add_epi16(above.even, row.even), below.even);
  const __m128i sumOdd = _mm_add_epi16(_mm_add_epi16(above.odd, row.odd), below.odd);
  // min(255, S / 8) per parity, put back together as bytes, then + 11 with
  // saturation: min(255, S / 8 + 11).
  const __m128i eighthEven = _mm_min_epi16(_mm_srli_epi16(sumEven, 3), max8);
  const __m128i eighthOdd = _mm_min_epi16(_mm_srli_epi16(sumOdd, 3), max8);
  const __m128i rising =
      _mm_adds_epu8(_mm_or_si128(eighthEven, _mm_slli_epi16(eighthOdd, 8)), eleven);
  const __m128i count = _mm_add_epi8(_mm_add_epi8(above.count, row.count), below.count);
  const __m128i isQuiet = _mm_cmpeq_epi8(row.centre, zero);
  const __m128i isPeak = _mm_cmpeq_epi8(row.centre, peak);
  return _mm_or_si128(_mm_and_si128(isQuiet, count),
                      _mm_andnot_si128(_mm_or_si128(isQuiet, isPeak), rising));
}

}  // namespace

void StepGenerationSse2(CellArea& area) {
  CopyShownToWork(area);
  const std::uint8_t* work = area.bytes.data();
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  // Columns 1 to 158 in blocks of 16; the last block overlaps the one before
  // it (143 to 158) so that no load leaves the row.
  static constexpr int kStarts[] = {1, 17, 33, 49, 65, 81, 97, 113, 129, 143};
  for (const int x : kStarts) {
    const std::uint8_t* column = work + x;
    std::uint8_t* out = shown + x;
    RowSse2 above = RowSumsSse2(column);
    RowSse2 row = RowSumsSse2(column + kGridWidth);
    for (int y = 1; y < kGridHeight - 1; ++y) {
      const RowSse2 below = RowSumsSse2(column + (y + 1) * kGridWidth);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * kGridWidth),
                       CombineSse2(above, row, below));
      above = row;
      row = below;
    }
  }
  ClearBorders(area);
}

#endif  // CELLWAVE_HAVE_X86_STEPS

bool CpuHasAvx2() {
#if defined(CELLWAVE_HAVE_X86_STEPS)
  // libgcc's check includes the OS's support for the YMM state (XGETBV).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

namespace {

using StepFunction = void (*)(CellArea&);

struct StepChoice {
  StepFunction function;
  const char* name;
};

StepChoice ChooseStep() {
#if defined(CELLWAVE_HAVE_X86_STEPS)
  if (CpuHasAvx2()) return {StepGenerationAvx2, "avx2"};
  return {StepGenerationSse2, "sse2"};
#else
  return {StepGenerationPortable, "portable"};
#endif
}

const StepChoice& Choice() {
  static const StepChoice choice = ChooseStep();
  return choice;
}

}  // namespace

void StepGeneration(CellArea& area) { Choice().function(area); }

const char* StepVariantName() { return Choice().name; }

}  // namespace cellwave
