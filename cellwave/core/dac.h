#pragma once

#include <array>
#include <cstdint>

namespace cellwave {

// The write side of a VGA DAC (ports 3C8h and 3C9h), for hosts and tests that
// turn the program's palette writes into colours. Writing the index starts a
// new entry; the levels then go red, green, blue into the entry at the index,
// and after the third level the index moves on by one, wrapping at 256. Levels
// are 6 bits wide: the top two bits of a data byte are dropped, as on a VGA.
class Dac {
 public:
  using Levels3 = std::array<std::uint8_t, 3>;
  using LevelTable = std::array<Levels3, 256>;

  void WriteIndex(std::uint8_t index);
  void WriteData(std::uint8_t level);

  // The 256 entries as red, green, blue levels, each 0 to 63. Entries never
  // written hold 0.
  const LevelTable& Levels() const { return levels_; }

 private:
  LevelTable levels_{};
  std::uint8_t index_ = 0;
  std::uint8_t component_ = 0;  // 0 red, 1 green, 2 blue: the next level's slot
};

}  // namespace cellwave
