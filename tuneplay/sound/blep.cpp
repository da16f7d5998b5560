#include "sound/blep.h"

#include <cmath>
#include <numbers>

namespace tuneplay::sound {

namespace {

constexpr int kHalfWidth = BlepTable::kHalfWidth;
// Integration grid: a point on every phase. Simpson's rule on it is exact to
// about 1e-12, far inside a float; a finer grid only costs start-up time.
constexpr int kFine = BlepTable::kPhases;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 200; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) {
      break;
    }
  }
  return sum;
}

// The low-pass impulse response, x in samples.
double Kernel(double x) {
  const double u = x / kHalfWidth;
  if (u <= -1.0 || u >= 1.0) {
    return 0.0;
  }
  const double fc = BlepTable::kCutoff;
  const double arg = 2.0 * std::numbers::pi * fc * x;
  const double sinc = x == 0.0 ? 2.0 * fc : std::sin(arg) / (std::numbers::pi * x);
  static const double kWindowNorm = BesselI0(BlepTable::kBeta);
  return sinc * BesselI0(BlepTable::kBeta * std::sqrt(1.0 - u * u)) / kWindowNorm;
}

// The step on the integration grid: value at x = -kHalfWidth + i / kFine.
struct StepGrid {
  std::vector<double> values;

  StepGrid() {
    const int n = 2 * kHalfWidth * kFine;
    values.assign(n + 1, 0.0);
    // Simpson's rule on each grid interval, with its midpoint.
    const double h = 1.0 / kFine;
    double sum = 0.0;
    double left = Kernel(-kHalfWidth);
    for (int i = 0; i < n; ++i) {
      const double x = -kHalfWidth + i * h;
      const double right = Kernel(x + h);
      sum += h / 6.0 * (left + 4.0 * Kernel(x + h / 2) + right);
      values[i + 1] = sum;
      left = right;
    }
    for (double& v : values) {
      v /= sum;
    }
  }

  double At(double x) const {
    if (x <= -kHalfWidth) {
      return 0.0;
    }
    if (x >= kHalfWidth) {
      return 1.0;
    }
    const double g = (x + kHalfWidth) * kFine;
    const int i = static_cast<int>(g);
    const double a = g - i;
    return values[i] + a * (values[i + 1] - values[i]);
  }
};

const StepGrid& Grid() {
  static const StepGrid grid;
  return grid;
}

}  // namespace

double BandLimitedStep(double x) { return Grid().At(x); }

const BlepTable& Blep() {
  static const BlepTable table = [] {
    BlepTable t;
    const StepGrid& grid = Grid();
    t.rows.resize((BlepTable::kPhases + 1) * BlepTable::kTaps);
    for (int p = 0; p <= BlepTable::kPhases; ++p) {
      for (int tap = 0; tap < BlepTable::kTaps; ++tap) {
        // Grid points fall exactly on every phase: kFine is a multiple of
        // kPhases.
        const int g = (tap + 1) * kFine - p * (kFine / BlepTable::kPhases);
        t.rows[p * BlepTable::kTaps + tap] = static_cast<float>(grid.values[g]);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace tuneplay::sound
