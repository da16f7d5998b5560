/*
 * Converts between note names, MIDI keys and timer divisors. Both directions go through
 * DivisorOfKey, so a divisor made from a name is found again, spelled with sharps.
 */
#include "tool/pitch.h"

#include <array>
#include <cmath>

#include "core/pc_ports.h"

namespace tuneplay::tool {
namespace {

constexpr std::array<const char*, 12> kSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};
// Semitones above C of the letters A to G.
constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};
// In MIDI numbering (A4 = 69): D0, the lowest pitch whose divisor fits 16
// bits (C0 and C#0 would need 72,977 and 68,880), and B9.
constexpr int kLowestKey = 14;
constexpr int kHighestKey = 131;

}  // namespace

// Key 69 is 440 Hz, and 1,193,182 / 440 rounds to 2712.
std::optional<std::uint16_t> DivisorOfKey(int key) {
  const double hertz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
  const long divisor = std::lround(kPitClockHz / hertz);
  if (divisor < 1 || divisor > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(divisor);
}

namespace {

// Key 61 gives "C#4": 61 % 12 is 1 and 61 / 12 - 1 is 4. The octave is a single digit, so keys
// must lie from 12 to 131.
std::string NameOfKey(int key) {
  return std::string(kSharpNames[key % 12]) + static_cast<char>('0' + key / 12 - 1);
}

}  // namespace

std::optional<std::uint16_t> DivisorOfNoteName(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
  int semitone = kLetterSemitones[name[0] - 'A'];
  std::size_t next = 1;
  if (name.size() == 3) {
    if (name[1] == '#') {
      ++semitone;
    } else if (name[1] == 'b') {
      --semitone;
    } else {
      return std::nullopt;
    }
    next = 2;
  }
  const char octave = name[next];
  if (octave < '0' || octave > '9') return std::nullopt;
  // "Bb3" gives 12 * 4 + 10 = 58. A semitone of -1 or 12 crosses the octave as it should: "Cb4" is
  // 59, the same key as "B3".
  const int key = 12 * (octave - '0' + 1) + semitone;
  if (key < kLowestKey || key > kHighestKey) return std::nullopt;
  return DivisorOfKey(key);
}

std::string NoteNameRange() { return NameOfKey(kLowestKey) + " to " + NameOfKey(kHighestKey); }

std::optional<std::string> NoteNameOfDivisor(std::uint16_t divisor) {
  // Neighbouring keys never share a divisor here: even at the top, A#9 has 80 and B9 has 75.
  for (int key = kLowestKey; key <= kHighestKey; ++key) {
    if (DivisorOfKey(key) == divisor) return NameOfKey(key);
  }
  return std::nullopt;
}

}  // namespace tuneplay::tool
