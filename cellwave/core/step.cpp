#include "core/step.h"

#include <algorithm>

#include "core/step_internal.h"

#if defined(CELLWAVE_HAVE_X86_STEPS)
#include <emmintrin.h>
#endif

namespace cellwave {

using step_internal::ClearEdgeRows;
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
    out[0] = 0;
    out[kGridWidth - 1] = 0;
    for (int x = 1; x < kGridWidth - 1; ++x) {
      const unsigned s = unsigned{h0[x]} + h1[x] + h2[x];
      const unsigned rising = std::min(255u, s / 8 + 11);
      const unsigned n = unsigned{c0[x]} + c1[x] + c2[x];
      const std::uint8_t v = w[x];
      out[x] = static_cast<std::uint8_t>(v == 0 ? n : v == 255 ? 0 : rising);
    }
  }
  ClearEdgeRows(area);
}

#if defined(CELLWAVE_HAVE_X86_STEPS)
namespace {

// The SIMD steps (this SSE2 one and the AVX2 one in step_avx2.cpp) walk the
// field in blocks of 16 or 32 columns, 32-byte aligned, each block from row 0
// down to row 99, so that a row's H and C stay in registers for the three
// rows that use them. Within a block, H is kept in 16-bit lanes split by
// parity: lane i of `even` holds H at column x + 2i, of `odd` at x + 2i + 1.
// Two output rows are made per pass, sharing the sums of their middle rows.
// Columns 0 and 159 are computed with the rest and then masked to 0.

struct RowSse2 {
  __m128i even, odd;  // H
  __m128i count;      // C, one byte per column
  __m128i centre;     // the cells themselves
};

// One row's sums from its cells one column to the left, in place and one
// column to the right: word i of `mid` holds cells x + 2i (low byte) and
// x + 2i + 1 (high byte), the low byte of `left`'s word i is cell x + 2i - 1
// and the high byte of `right`'s word i is cell x + 2i + 2.
inline RowSse2 RowSumsSse2(__m128i left, __m128i mid, __m128i right) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i one = _mm_set1_epi8(1);
  const __m128i pair = _mm_add_epi16(_mm_and_si128(mid, lowByte), _mm_srli_epi16(mid, 8));
  RowSse2 row;
  row.even = _mm_add_epi16(pair, _mm_and_si128(left, lowByte));
  row.odd = _mm_add_epi16(pair, _mm_srli_epi16(right, 8));
  row.count = _mm_add_epi8(_mm_add_epi8(_mm_min_epu8(left, one), _mm_min_epu8(mid, one)),
                           _mm_min_epu8(right, one));
  row.centre = mid;
  return row;
}

inline RowSse2 LoadRowSse2(const std::uint8_t* cells) {
  return RowSumsSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells - 1)),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(cells)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 1)));
}

// The sums of rows y and y + 1, which output rows y and y + 1 both use, the
// bias of the rising rule added once for both.
struct SharedSse2 {
  __m128i even, odd, count;
};

inline SharedSse2 ShareSse2(const RowSse2& upper, const RowSse2& lower) {
  const __m128i bias = _mm_set1_epi16(static_cast<short>(step_internal::kRisingBias));
  return SharedSse2{_mm_add_epi16(_mm_add_epi16(upper.even, lower.even), bias),
                    _mm_add_epi16(_mm_add_epi16(upper.odd, lower.odd), bias),
                    _mm_add_epi8(upper.count, lower.count)};
}

// One output row from the shared sums, the third row's sums and the row's
// own cells.
inline __m128i FinishSse2(const SharedSse2& shared, const RowSse2& third, __m128i centre) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i zero = _mm_setzero_si128();
  const __m128i peak = _mm_set1_epi8(-1);
  const __m128i biasedEven = _mm_adds_epu16(shared.even, third.even);
  const __m128i biasedOdd = _mm_adds_epu16(shared.odd, third.odd);
  const __m128i rising = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(biasedEven, 3), lowByte),
                                      _mm_andnot_si128(lowByte, _mm_slli_epi16(biasedOdd, 5)));
  const __m128i count = _mm_add_epi8(shared.count, third.count);
  const __m128i isQuiet = _mm_cmpeq_epi8(centre, zero);
  const __m128i isPeak = _mm_cmpeq_epi8(centre, peak);
  return _mm_or_si128(_mm_and_si128(isQuiet, count),
                      _mm_andnot_si128(_mm_or_si128(isQuiet, isPeak), rising));
}

// Rows 1 to 98 of the block at column x; `top` holds row 0's sums.
template <bool kBorderBlock>
void StepBlockSse2(const std::uint8_t* work, std::uint8_t* shown, int x, RowSse2 top,
                   __m128i keep) {
  RowSse2 above = top;
  RowSse2 row = LoadRowSse2(work + kGridWidth + x);
  for (int y = 1; y < kGridHeight - 1; y += 2) {
    // Row y is finished before row y + 2 is loaded, which keeps the values
    // alive at one time within the 16 vector registers.
    const RowSse2 below = LoadRowSse2(work + (y + 1) * kGridWidth + x);
    const SharedSse2 shared = ShareSse2(row, below);
    __m128i first = FinishSse2(shared, above, row.centre);
    if constexpr (kBorderBlock) first = _mm_and_si128(first, keep);
    _mm_store_si128(reinterpret_cast<__m128i*>(shown + y * kGridWidth + x), first);
    const RowSse2 next = LoadRowSse2(work + (y + 2) * kGridWidth + x);
    __m128i second = FinishSse2(shared, next, below.centre);
    if constexpr (kBorderBlock) second = _mm_and_si128(second, keep);
    _mm_store_si128(reinterpret_cast<__m128i*>(shown + (y + 1) * kGridWidth + x), second);
    above = below;
    row = next;
  }
}

}  // namespace

void StepGenerationSse2(CellArea& area) {
  constexpr int kBlock = 16;
  constexpr int kLastBlock = kGridWidth - kBlock;
  CopyShownToWork(area);
  const std::uint8_t* work = area.bytes.data();
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  const std::uint8_t* mask = step_internal::kBorderColumnMask.data();
  const step_internal::FirstLeft firstLeft(work);
  StepBlockSse2<true>(work, shown, 0,
                      RowSumsSse2(_mm_load_si128(reinterpret_cast<const __m128i*>(firstLeft.bytes)),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(work)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + 1))),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
  for (int x = kBlock; x < kLastBlock; x += kBlock) {
    StepBlockSse2<false>(work, shown, x, LoadRowSse2(work + x), _mm_setzero_si128());
  }
  StepBlockSse2<true>(work, shown, kLastBlock, LoadRowSse2(work + kLastBlock),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                          mask + step_internal::kBorderColumnMask.size() - kBlock)));
  ClearEdgeRows(area);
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
