#pragma once

// The walk the SIMD steps share, in the terms of step.cpp: H, a row's sum of
// three neighbouring cells, and C, their count of non-zero cells. step.cpp
// instantiates it for SSE2; step_avx2.cpp includes this file under a target
// pragma and instantiates it for AVX2. Each instruction set is a type in its own file's
// anonymous namespace, so each instantiation stays inside its file.
//
// The field is walked in blocks of Isa::kWidth (16 or 32) columns, each
// aligned to its size, every block from row 0 down to row 99, so that a
// row's sums stay in registers for the three rows that use them. Within a
// block, H is kept in 16-bit lanes split by parity: lane i of `even` holds H
// at column x + 2i, of `odd` at x + 2i + 1. Two output rows are made per
// pass, sharing the sums of their middle rows. Columns 0 and 159 are
// computed with the rest and then masked to 0.
//
// An instruction set provides: Vector; kWidth; Load (unaligned),
// LoadAligned, StoreAligned, And, AddWords, AddBytes, SetWords; RowSums,
// which makes one row's BlockRow from its cells one column to the left, in
// place and one to the right; and Finish, which makes one output row from
// the SharedSums of its middle rows, the third row's sums and its own cells.

#include <cstdint>

#include "core/cell_area.h"
#include "core/step_internal.h"

namespace cellwave::step_internal {

template <class Isa>
struct BlockRow {
  typename Isa::Vector even, odd;  // H, by column parity
  typename Isa::Vector count;      // C, one byte per column
  typename Isa::Vector centre;     // the cells themselves
};

// The sums of rows y and y + 1, which output rows y and y + 1 both use, with
// kRisingBias added once for both.
template <class Isa>
struct SharedSums {
  typename Isa::Vector even, odd, count;
};

template <class Isa>
BlockRow<Isa> LoadBlockRow(const std::uint8_t* cells) {
  return Isa::RowSums(Isa::Load(cells - 1), Isa::LoadAligned(cells), Isa::Load(cells + 1));
}

template <class Isa>
SharedSums<Isa> Share(const BlockRow<Isa>& upper, const BlockRow<Isa>& lower) {
  const auto bias = Isa::SetWords(kRisingBias);
  return {Isa::AddWords(Isa::AddWords(upper.even, lower.even), bias),
          Isa::AddWords(Isa::AddWords(upper.odd, lower.odd), bias),
          Isa::AddBytes(upper.count, lower.count)};
}

// Rows 1 to 98 of the block at column x; `top` holds row 0's sums. A border
// block's results are masked with the kWidth bytes at `keepMask`.
template <class Isa, bool kBorderBlock>
void StepBlock(const std::uint8_t* work, std::uint8_t* shown, int x, BlockRow<Isa> top,
               const std::uint8_t* keepMask) {
  const typename Isa::Vector keep = kBorderBlock ? Isa::Load(keepMask) : typename Isa::Vector{};
  auto above = top;
  auto row = LoadBlockRow<Isa>(work + kGridWidth + x);
  for (int y = 1; y < kGridHeight - 1; y += 2) {
    // Row y is finished before row y + 2 is loaded, which keeps the values
    // alive at one time within the 16 vector registers.
    const auto below = LoadBlockRow<Isa>(work + (y + 1) * kGridWidth + x);
    const auto shared = Share<Isa>(row, below);
    auto first = Isa::Finish(shared, above, row.centre);
    if constexpr (kBorderBlock) first = Isa::And(first, keep);
    Isa::StoreAligned(shown + y * kGridWidth + x, first);
    const auto next = LoadBlockRow<Isa>(work + (y + 2) * kGridWidth + x);
    auto second = Isa::Finish(shared, next, below.centre);
    if constexpr (kBorderBlock) second = Isa::And(second, keep);
    Isa::StoreAligned(shown + (y + 1) * kGridWidth + x, second);
    above = below;
    row = next;
  }
}

template <class Isa>
void StepInBlocks(CellArea& area) {
  constexpr int kLastBlock = kGridWidth - Isa::kWidth;
  CopyShownToWork(area);
  const std::uint8_t* work = area.bytes.data();
  std::uint8_t* shown = area.bytes.data() + kGridBytes;
  const std::uint8_t* mask = kBorderColumnMask.data();
  const FirstLeft firstLeft(work);
  StepBlock<Isa, true>(
      work, shown, 0,
      Isa::RowSums(Isa::LoadAligned(firstLeft.bytes), Isa::LoadAligned(work), Isa::Load(work + 1)),
      mask);
  for (int x = Isa::kWidth; x < kLastBlock; x += Isa::kWidth) {
    StepBlock<Isa, false>(work, shown, x, LoadBlockRow<Isa>(work + x), nullptr);
  }
  StepBlock<Isa, true>(work, shown, kLastBlock, LoadBlockRow<Isa>(work + kLastBlock),
                       mask + kBorderColumnMask.size() - Isa::kWidth);
  ClearEdgeRows(area);
}

}  // namespace cellwave::step_internal
