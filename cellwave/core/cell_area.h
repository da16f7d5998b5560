#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cellwave {

// The automaton's field of 160 x 100 byte cells.
inline constexpr int kGridWidth = 160;
inline constexpr int kGridHeight = 100;
inline constexpr int kGridBytes = kGridWidth * kGridHeight;  // 16,000
inline constexpr int kCellAreaBytes = 2 * kGridBytes;        // 32,000

// `CellArea`: one contiguous block of two grids back to back, `work` (the
// previous generation, read while a step runs) in bytes 0 to 15,999 and
// `shown` (the current generation, the one on the screen) from byte 16,000.
// Seed placement addresses a byte over the whole block, so the order and the
// contiguity are part of the model. Both grids start on a 64-byte boundary.
struct CellArea {
  alignas(64) std::array<std::uint8_t, kCellAreaBytes> bytes;

  std::span<std::uint8_t, kGridBytes> Work() {
    return std::span<std::uint8_t, kGridBytes>(bytes.data(), kGridBytes);
  }
  std::span<const std::uint8_t, kGridBytes> Work() const {
    return std::span<const std::uint8_t, kGridBytes>(bytes.data(), kGridBytes);
  }
  std::span<std::uint8_t, kGridBytes> Shown() {
    return std::span<std::uint8_t, kGridBytes>(bytes.data() + kGridBytes, kGridBytes);
  }
  std::span<const std::uint8_t, kGridBytes> Shown() const {
    return std::span<const std::uint8_t, kGridBytes>(bytes.data() + kGridBytes, kGridBytes);
  }
};

// Where PlaceSeeds puts one seed cell: row Y (1 to 98) and column X (1 to 158)
// as drawn, and the byte 320 * Y + X of the CellArea that it sets to 255.
struct SeedPosition {
  int y;
  int x;
  int byteIndex() const { return 320 * y + x; }
};

// The cell automaton: the CellArea and `randomState`, its whole state.
//
// The program keeps this state in static storage. It is a class here so that
// tests and the benchmark can run many automata side by side; the program's
// run (core/program.h) uses one fixed instance in static storage, so the
// program itself still allocates nothing and holds all its state statically.
class Automaton {
 public:
  // Sets randomState to the start value.
  void InitRandom(std::uint16_t start) { randomState_ = start; }
  // randomState := randomState * 25173 + 13849 (mod 65536); returns it.
  std::uint16_t Random16() {
    randomState_ = static_cast<std::uint16_t>(randomState_ * 25173u + 13849u);
    return randomState_;
  }
  // The draws for one seed cell: the row, drawn again until below 98, then
  // the column, drawn again until below 158.
  SeedPosition DrawSeedPosition();
  // Sets all of shown to 0, then places (Random16() & 1Fh) + 1 seed cells,
  // each at byte 320 * Y + X of the CellArea (work untouched but by seeds).
  void PlaceSeeds();
  // Replaces the generation in shown by the next one (the fastest step the
  // machine runs; see core/step.h).
  void StepGeneration();

  std::uint16_t RandomState() const { return randomState_; }
  CellArea& Cells() { return cellArea_; }
  const CellArea& Cells() const { return cellArea_; }
  std::span<const std::uint8_t, kGridBytes> Shown() const { return cellArea_.Shown(); }

 private:
  CellArea cellArea_{};
  std::uint16_t randomState_ = 0;
};

}  // namespace cellwave
