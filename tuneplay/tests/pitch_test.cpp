/*
 * Checks the conversion between note names and timer divisors in both directions, along with the
 * names it must refuse.
 */
#include "tool/pitch.h"

#include <gtest/gtest.h>

namespace tuneplay::tool {
namespace {

TEST(Pitch, NoteNamesGiveEqualTemperedDivisors) {
  struct Case {
    const char* name;
    int divisor;
  };
  // A4 is 440 Hz: 1193182 / 440 = 2711.8, rounded to 2712. B#3 equals C4 and Cb5 lies below C5,
  // because the octave number belongs to the letter before the accidental is applied.
  for (const Case c : {Case{"C4", 4561}, Case{"A4", 2712}, Case{"D7", 508}, Case{"C6", 1140},
                       Case{"C5", 2280}, Case{"F#5", 1612}, Case{"Gb5", 1612}, Case{"Bb4", 2560},
                       Case{"A#4", 2560}, Case{"B#3", 4561}, Case{"Cb5", 2416}, Case{"C1", 36485},
                       Case{"D0", 65009}, Case{"Eb0", 61361}, Case{"B9", 75}}) {
    const auto divisor = DivisorOfNoteName(c.name);
    ASSERT_TRUE(divisor) << c.name;
    EXPECT_EQ(*divisor, c.divisor) << c.name;
  }
}

TEST(Pitch, RejectsWhatIsNoNoteOrDoesNotFit) {
  // Below D0 the divisor would not fit 16 bits; above B9 the names stop.
  for (const char* name : {"", "C", "H4", "c4", "C10", "C#b4", "C##4", "C-1", "4C", "C0", "C#0",
                           "Db0", "Cb0", "B#9"}) {
    EXPECT_FALSE(DivisorOfNoteName(name)) << name;
  }
  EXPECT_EQ(NoteNameRange(), "D0 to B9");
}

TEST(Pitch, DivisorsOfPitchesGetTheirSharpName) {
  EXPECT_EQ(NoteNameOfDivisor(4561), "C4");
  EXPECT_EQ(NoteNameOfDivisor(2560), "A#4");
  EXPECT_EQ(NoteNameOfDivisor(508), "D7");
  // One off from C4's 4561: a near miss gets no name.
  EXPECT_FALSE(NoteNameOfDivisor(4560));
  EXPECT_FALSE(NoteNameOfDivisor(0));
}

}  // namespace
}  // namespace tuneplay::tool
