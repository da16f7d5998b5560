#include "core/step.h"

#include <algorithm>

#include "core/step_internal.h"

#if defined(CELLWAVE_HAVE_SSE2_STEP)
#include <emmintrin.h>

#include "core/step_blocks.h"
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

#if defined(CELLWAVE_HAVE_SSE2_STEP)
namespace {

using step_internal::BlockRow;
using step_internal::SharedSums;

// SSE2 for the block walk of step_blocks.h.
struct Sse2 {
  using Vector = __m128i;
  static constexpr int kWidth = 16;

  static Vector Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vector LoadAligned(const std::uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void StoreAligned(std::uint8_t* p, Vector v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector AddWords(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector AddBytes(Vector a, Vector b) { return _mm_add_epi8(a, b); }
  static Vector SetWords(std::uint16_t w) { return _mm_set1_epi16(static_cast<short>(w)); }

  static BlockRow<Sse2> RowSums(Vector left, Vector mid, Vector right);
  static Vector Finish(const SharedSums<Sse2>& shared, const BlockRow<Sse2>& third, Vector centre);
};

// Word i of `mid` holds cells x + 2i (low byte) and x + 2i + 1 (high
// byte); the low byte of `left`'s word i is cell x + 2i - 1, the high byte
// of `right`'s word i is cell x + 2i + 2.
BlockRow<Sse2> Sse2::RowSums(Vector left, Vector mid, Vector right) {
  const Vector lowByte = _mm_set1_epi16(0x00FF);
  const Vector one = _mm_set1_epi8(1);
  const Vector pair = _mm_add_epi16(_mm_and_si128(mid, lowByte), _mm_srli_epi16(mid, 8));
  return {_mm_add_epi16(pair, _mm_and_si128(left, lowByte)),
          _mm_add_epi16(pair, _mm_srli_epi16(right, 8)),
          _mm_add_epi8(_mm_add_epi8(_mm_min_epu8(left, one), _mm_min_epu8(mid, one)),
                       _mm_min_epu8(right, one)),
          mid};
}

Sse2::Vector Sse2::Finish(const SharedSums<Sse2>& shared, const BlockRow<Sse2>& third,
                          Vector centre) {
  const Vector lowByte = _mm_set1_epi16(0x00FF);
  const Vector zero = _mm_setzero_si128();
  const Vector peak = _mm_set1_epi8(-1);
  // Bits 3 to 10 of the biased sums hold the rising cells' new values.
  const Vector biasedEven = _mm_adds_epu16(shared.even, third.even);
  const Vector biasedOdd = _mm_adds_epu16(shared.odd, third.odd);
  const Vector rising = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(biasedEven, 3), lowByte),
                                     _mm_andnot_si128(lowByte, _mm_slli_epi16(biasedOdd, 5)));
  const Vector count = _mm_add_epi8(shared.count, third.count);
  const Vector isQuiet = _mm_cmpeq_epi8(centre, zero);
  const Vector isPeak = _mm_cmpeq_epi8(centre, peak);
  return _mm_or_si128(_mm_and_si128(isQuiet, count),
                      _mm_andnot_si128(_mm_or_si128(isQuiet, isPeak), rising));
}

}  // namespace

void StepGenerationSse2(CellArea& area) { step_internal::StepInBlocks<Sse2>(area); }

#endif  // CELLWAVE_HAVE_SSE2_STEP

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
#endif
#if defined(CELLWAVE_HAVE_SSE2_STEP)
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
