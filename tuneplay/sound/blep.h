#pragma once

#include <vector>

namespace tuneplay::sound {

// The band-limited unit step that the renderer puts at every edge: the
// integral of a Kaiser-windowed sinc low-pass (cut-off kCutoff of the sample
// rate, window 2 * kHalfWidth samples wide, Kaiser beta kBeta for about 90 dB
// of stop band from 0.5 of the sample rate on), 0 at -kHalfWidth and exactly 1
// from +kHalfWidth on, 0.5 at the edge itself.
//
// It is tabulated at kPhases + 1 fractional offsets of the edge within a
// sample; between two of them the renderer interpolates linearly. Row p holds,
// for taps t = 0 .. 2 * kHalfWidth - 1, the step's value at sample n + 1 -
// kHalfWidth + t for an edge at n + p / kPhases.
struct BlepTable {
  static constexpr int kHalfWidth = 24;
  static constexpr int kTaps = 2 * kHalfWidth;
  static constexpr int kPhases = 512;
  static constexpr double kCutoff = 21000.0 / 48000.0;
  static constexpr double kBeta = 9.0;

  std::vector<float> rows;  // (kPhases + 1) * kTaps values

  const float* Row(int phase) const { return rows.data() + phase * kTaps; }
};

// The table, built once on first use.
const BlepTable& Blep();

// The band-limited step evaluated directly (no table), x in samples from the
// edge: for tests of the table.
double BandLimitedStep(double x);

}  // namespace tuneplay::sound
