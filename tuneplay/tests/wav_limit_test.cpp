#include "tool/wav_limit.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/player.h"
#include "tests/song_fixture.h"
#include "vm/virtual_machine.h"

namespace tuneplay::tool {
namespace {

using tuneplay::testing::BuildBlock;

TEST(WavLimit, AWavHoldsAboutTwelveHours) {
  struct Case {
    std::uint64_t units;
    bool holds;
  };
  // 4 GiB of 16-bit samples at 48 kHz is 44,739 s; a unit is taken as 1.01 ms.
  const std::vector<Case> cases = {
      {0, true},
      {1'000'000, true},
      {44'000'000, true},
      {44'294'000, true},
      {44'296'000, false},
      {44'400'000, false},
      {256ull * 65535 * 2000, false},  // the longest block within the limits
      {~0ull, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WavHoldsRun(c.units), c.holds) << c.units;
}

TEST(WavLimit, TheTimeBoundHoldsForARunOnTheVirtualPc) {
  const std::vector<std::vector<std::uint8_t>> songs = {
      BuildBlock({.notes = {{1193, 0, 0}}}),
      BuildBlock({.repeatFlag = 1, .repeatCount = 4, .notes = {{1193, 1000, 1000}, {0, 65535, 1}}}),
      BuildBlock({.notes = std::vector<NoteRecord>(300, {2000, 37, 3})}),
  };
  for (const auto& bytes : songs) {
    const SongView song(bytes);
    VirtualMachine machine;
    PlayOnVirtualMachine(song, machine);
    const std::uint64_t units = DelayUnitsOfRun(song);
    EXPECT_LE(machine.NowNs(), RunTimeBoundNs(units)) << units;
    // Close enough to be useful: within 2 % and the slack of a second.
    EXPECT_GE(machine.NowNs(), RunTimeBoundNs(units) - units * 30'000 - 1'000'000'000) << units;
  }
}

}  // namespace
}  // namespace tuneplay::tool
