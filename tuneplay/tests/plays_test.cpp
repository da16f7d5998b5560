/*
 * Plays a two-note song once for each table row and checks, in the fake platform's log of calls,
 * how often the song sounds for a given pair of repeat fields.
 */
#include <gtest/gtest.h>

#include "core/player.h"
#include "tests/fake_player_platform.h"
#include "tests/song_fixture.h"

namespace tuneplay {
namespace {

struct PlaysCase {
  std::uint8_t repeatFlag;
  std::uint8_t repeatCount;
  int plays;
};

class NumberOfPlays : public ::testing::TestWithParam<PlaysCase> {};

TEST_P(NumberOfPlays, FollowsTheRepeatFields) {
  const PlaysCase c = GetParam();
  testing::FakePlayerPlatform fake;
  const auto bytes = testing::BuildBlock({.repeatFlag = c.repeatFlag,
                                          .repeatCount = c.repeatCount,
                                          .notes = {{1000, 1, 2}, {2000, 3, 4}}});
  EXPECT_EQ(RunPlayer(SongView(bytes), fake, fake), 0);
  EXPECT_EQ(fake.Tones(), 2 * c.plays);
  // Every play starts again at the first note, with no gap before it.
  for (int play = 0; play < c.plays; ++play) {
    // A note leaves 9 calls, so a play takes 18 and play 2 starts at 36. A note's second call
    // writes its divisor's low byte: 1000 is 0x03E8, 2000 is 0x07D0.
    const std::size_t first = static_cast<std::size_t>(play) * 2 * 9;
    ASSERT_EQ(fake.calls[first + 1], "out 42 E8") << play;
    ASSERT_EQ(fake.calls[first + 10], "out 42 D0") << play;
  }
  EXPECT_EQ(fake.calls.back(), "exit 0");
}

// With flag 0 the count is ignored; with a non-zero flag it is the number of plays, and 0 stands
// for 256.
INSTANTIATE_TEST_SUITE_P(Table, NumberOfPlays,
                         ::testing::Values(PlaysCase{0, 0, 1}, PlaysCase{0, 5, 1},
                                           PlaysCase{0, 9, 1}, PlaysCase{1, 1, 1},
                                           PlaysCase{1, 2, 2}, PlaysCase{1, 255, 255},
                                           PlaysCase{1, 0, 256}, PlaysCase{0x80, 3, 3}));

}  // namespace
}  // namespace tuneplay
