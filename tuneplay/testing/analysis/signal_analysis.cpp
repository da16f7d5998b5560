#include "testing/analysis/signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "core/pc_ports.h"

namespace tuneplay::sound::analysis {

namespace {

constexpr double kSamplesPerPitCount = 48000.0 / kPitClockHz;

// The band-limited signal between samples: windowed-sinc interpolation
// (Kaiser, 64 taps), good for content up to about 0.45 of the sample rate.
constexpr int kInterpolationHalfWidth = 32;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 100; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-16) {
      break;
    }
  }
  return sum;
}

// The Kaiser window of the interpolator, tabulated over |r| in [0, 1].
const std::vector<double>& InterpolationWindow() {
  static const std::vector<double> table = [] {
    constexpr double kBeta = 7.0;
    constexpr int kPoints = 8192;
    std::vector<double> t(kPoints + 2);
    const double norm = BesselI0(kBeta);
    for (int i = 0; i <= kPoints + 1; ++i) {
      const double r = std::min(1.0, static_cast<double>(i) / kPoints);
      t[static_cast<std::size_t>(i)] = BesselI0(kBeta * std::sqrt(1.0 - r * r)) / norm;
    }
    return t;
  }();
  return table;
}

double Interpolate(const std::vector<float>& x, double t) {
  const std::vector<double>& window = InterpolationWindow();
  const double points = static_cast<double>(window.size() - 2);
  const auto base = static_cast<std::ptrdiff_t>(std::floor(t));
  const double frac = t - static_cast<double>(base);
  // sin(pi (k - frac)) alternates in sign with k: one sine for all taps.
  const double sinFrac = std::sin(std::numbers::pi * frac);
  double sum = 0.0;
  const auto n = static_cast<std::ptrdiff_t>(x.size());
  for (std::ptrdiff_t k = -kInterpolationHalfWidth + 1; k <= kInterpolationHalfWidth; ++k) {
    const std::ptrdiff_t i = base + k;
    if (i < 0 || i >= n) {
      continue;
    }
    const double u = static_cast<double>(k) - frac;
    const double r = std::fabs(u) / kInterpolationHalfWidth;
    if (r >= 1.0) {
      continue;
    }
    double sinc;
    if (std::fabs(u) < 1e-12) {
      sinc = 1.0;
    } else {
      // sin(pi u) = sin(pi k - pi frac) = -(-1)^k sin(pi frac)
      const double s = (k % 2 == 0 ? -1.0 : 1.0) * sinFrac;
      sinc = s / (std::numbers::pi * u);
    }
    const double g = r * points;
    const auto gi = static_cast<std::size_t>(g);
    const double w = window[gi] + (g - static_cast<double>(gi)) * (window[gi + 1] - window[gi]);
    sum += x[static_cast<std::size_t>(i)] * sinc * w;
  }
  return sum;
}

// Two opposite steps closer than this are a narrow pulse: the levels either
// side of one step are the other's.
constexpr double kNarrow = 6.0;
// A rise this close before a fall is still measured a little off (by a
// third of a sample at 6.2 samples): the fall's ringing reaches the levels
// it is found by.
constexpr double kNearlyNarrow = 10.0;

// The height of a typical step: the median of the steps' sizes.
double MedianStepHeight(const std::vector<Edge>& edges) {
  std::vector<double> heights;
  for (const Edge& e : edges) {
    heights.push_back(std::fabs(e.height));
  }
  std::nth_element(heights.begin(),
                   heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                   heights.end());
  return heights[heights.size() / 2];
}

// A narrow pulse (a high half cut short when the speaker is switched off)
// measured by its area and its centre instead: the sum of a band-limited
// signal's samples is its integral, so the area over the baseline is the
// pulse's width times the step height, and the centroid its middle.
void RefineNarrowPulses(const std::vector<float>& x, std::vector<Edge>& edges) {
  if (edges.size() < 2) {
    return;
  }
  const double height = MedianStepHeight(edges);
  const auto n = static_cast<std::ptrdiff_t>(x.size());
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    Edge& a = edges[i];
    Edge& b = edges[i + 1];
    const double width = b.position - a.position;
    // Only a pulse standing alone: not one half of a wave that is simply
    // that fast.
    const double gapBefore = i > 0 ? a.position - edges[i - 1].position : 1e9;
    const double gapAfter = i + 2 < edges.size() ? edges[i + 2].position - b.position : 1e9;
    if (a.direction == b.direction || width >= kNarrow || gapBefore < 2 * kNarrow ||
        gapAfter < 2 * kNarrow) {
      continue;
    }
    const auto from = static_cast<std::ptrdiff_t>(std::floor(a.position)) - 5;
    const auto to = static_cast<std::ptrdiff_t>(std::ceil(b.position)) + 5;
    if (from < 3 || to + 3 >= n) {
      continue;
    }
    const double left =
        (x[static_cast<std::size_t>(from - 1)] + x[static_cast<std::size_t>(from - 2)] +
         x[static_cast<std::size_t>(from - 3)]) /
        3;
    const double right =
        (x[static_cast<std::size_t>(to + 1)] + x[static_cast<std::size_t>(to + 2)] +
         x[static_cast<std::size_t>(to + 3)]) /
        3;
    double area = 0, moment = 0;
    for (std::ptrdiff_t m = from; m <= to; ++m) {
      const double base = left + (right - left) * static_cast<double>(m - from + 2) /
                                     static_cast<double>(to - from + 4);
      const double v = (x[static_cast<std::size_t>(m)] - base) * a.direction;
      area += v;
      moment += v * static_cast<double>(m);
    }
    if (area <= 0) {
      continue;
    }
    const double middle = moment / area;
    const double measured = area / height;
    a.position = middle - measured / 2;
    b.position = middle + measured / 2;
    ++i;
  }
}

// A pulse far thinner than a sample (the speaker switched off a fraction of
// a sample after the output rose) is a blip: its two steps merge into one
// small bump, found as one lone "step" of almost no height. It is not a step
// of the wave: leave it out.
void DropBlips(std::vector<Edge>& edges) {
  if (edges.size() < 3) {
    return;
  }
  const double typical = MedianStepHeight(edges);
  std::vector<Edge> kept;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const bool partner =
        (i > 0 && edges[i].position - edges[i - 1].position < kNarrow &&
         edges[i - 1].direction != edges[i].direction) ||
        (i + 1 < edges.size() && edges[i + 1].position - edges[i].position < kNarrow &&
         edges[i + 1].direction != edges[i].direction);
    if (!partner && std::fabs(edges[i].height) < 0.2 * typical) {
      continue;
    }
    kept.push_back(edges[i]);
  }
  edges.swap(kept);
}

}  // namespace

std::vector<Edge> FindEdges(const std::vector<float>& x) {
  std::vector<Edge> edges;
  const auto n = static_cast<std::ptrdiff_t>(x.size());
  if (n < 8) {
    return edges;
  }
  std::vector<double> d(static_cast<std::size_t>(n), 0.0);
  double largest = 0.0;
  for (std::ptrdiff_t m = 1; m < n; ++m) {
    d[m] = static_cast<double>(x[m]) - x[m - 1];
    largest = std::max(largest, std::fabs(d[m]));
  }
  if (largest < 1e-4) {
    return edges;
  }
  // The step whose difference peaks at m, in direction dir.
  auto edgeAt = [&](std::ptrdiff_t m, int dir) {
    // The step's middle: where the signal crosses the mean of its levels 2.5
    // samples either side of that very place. The band-limited step is odd
    // about its middle, so levels taken symmetrically about it cancel their
    // ringing; a few rounds from m - 0.5 find it.
    double position = m - 0.5;
    double before = x[m - 3];
    double after = x[m + 2];
    for (int round = 0; round < 3; ++round) {
      if (round > 0) {
        before = Interpolate(x, position - 2.5);
        after = Interpolate(x, position + 2.5);
      }
      const double middle = (before + after) / 2;
      double lo = position - 1.0, hi = position + 1.0;
      const double sign = dir;
      if (sign * (Interpolate(x, lo) - middle) > 0 || sign * (Interpolate(x, hi) - middle) < 0) {
        break;  // no crossing near: keep what was found
      }
      for (int it = 0; it < 30; ++it) {
        const double mid = (lo + hi) / 2;
        if (sign * (Interpolate(x, mid) - middle) < 0) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      position = (lo + hi) / 2;
    }
    return Edge{position, dir, after - before};
  };
  const double threshold = largest / 3.0;
  std::vector<double> peaks;
  for (std::ptrdiff_t m = 3; m + 3 < n; ++m) {
    const double a = std::fabs(d[m]);
    if (a < threshold) {
      continue;
    }
    const int dir = d[m] > 0 ? 1 : -1;
    // A peak of the difference of the same sign: the first of equal ones.
    if (dir * d[m - 1] >= a || dir * d[m + 1] > a) {
      continue;
    }
    peaks.push_back(a);
    edges.push_back(edgeAt(m, dir));
  }
  // The sound's first step is a half step (the speaker rises from silence to
  // its wave's mean), and how far a step's difference peaks depends on where
  // between two samples it falls: at its weakest a half step peaks at under
  // a third of the largest change (a whole step at its strongest, or a
  // narrow pulse, risen and fallen in a sample). A sound found to start with
  // a fall is looked at again before it for a rise peaking at a fifth of a
  // typical step or more, far above any ringing.
  if (!edges.empty() && edges[0].direction < 0 && !peaks.empty()) {
    std::nth_element(peaks.begin(), peaks.begin() + peaks.size() / 2, peaks.end());
    const double least = peaks[peaks.size() / 2] / 5.0;
    std::ptrdiff_t best = 0;
    for (std::ptrdiff_t m = 3; m + 3 < n && m < static_cast<std::ptrdiff_t>(edges[0].position);
         ++m) {
      if (d[m] >= least && (best == 0 || d[m] > d[best])) best = m;
    }
    if (best != 0) edges.insert(edges.begin(), edgeAt(best, +1));
  }
  DropBlips(edges);
  RefineNarrowPulses(x, edges);
  // A sound that starts with the speaker already up (a render whose first
  // tone starts at time 0, on the first sample): the first rise has no
  // samples before it to be found by. It lies where the wave's halves put
  // it: as far before the first fall as the next rise lies after it (less
  // half a count, the odd count's difference). It rose from silence to the
  // wave's mean: half the fall's height.
  if (edges.size() >= 2 && edges[0].direction < 0 && edges[1].direction > 0 &&
      x[0] - x[static_cast<std::size_t>(
                 std::min<double>(static_cast<double>(n - 1), edges[0].position + 3))] >
          0.5 * std::fabs(edges[0].height)) {
    const double low = edges[1].position - edges[0].position;
    const double rise = edges[0].position - low - 0.5 * kSamplesPerPitCount;
    if (rise > -1.0 && rise < 4.0) {
      edges.insert(edges.begin(), Edge{std::max(rise, 0.0), +1, -edges[0].height / 2});
    }
  }
  return edges;
}

std::vector<Tone> SegmentTones(const std::vector<Edge>& edges, double tolerance,
                               std::size_t* strayEdges) {
  std::vector<Tone> tones;
  std::size_t stray = 0;
  std::size_t i = 0;
  const std::size_t count = edges.size();
  while (i < count) {
    if (edges[i].direction < 0) {
      ++stray;
      ++i;
      continue;
    }
    Tone tone;
    tone.firstEdge = i;
    tone.onset = edges[i].position;
    tone.end = tone.onset;
    tone.lastEdge = i;
    std::size_t j = i + 1;
    if (j < count && edges[j].direction < 0) {
      // The first fall sets the high time; a square wave's period is twice
      // it, or a count less (an odd count is high one count longer).
      double high = edges[j].position - tone.onset;
      double highSum = high;
      int falls = 1;
      double period = 2 * high - 0.5 * kSamplesPerPitCount;
      int rises = 0;  // whole periods seen
      tone.lastEdge = j;
      tone.end = edges[j].position;
      ++j;
      auto takeRise = [&](std::size_t at) {
        ++rises;
        // The rise of a narrow last pulse is measured less well: it does not
        // go into the period.
        const double width = at + 1 < count ? edges[at + 1].position - edges[at].position : 1e9;
        const bool narrowRise = width < kNearlyNarrow && width < 0.7 * highSum / falls;
        if (!narrowRise) {
          period = (edges[at].position - tone.onset) / rises;
        }
        tone.lastEdge = at;
        tone.end = edges[at].position;
      };
      while (j < count) {
        const Edge& rise = edges[j];
        if (rise.direction < 0) {
          break;  // two falls in a row: the tone has ended
        }
        const double expectedRise = tone.onset + (rises + 1) * period;
        // The rise of a narrow last pulse is measured less well.
        const double width = j + 1 < count ? edges[j + 1].position - rise.position : 1e9;
        const bool narrow = width < kNarrow && width < 0.7 * highSum / falls;
        const bool nearlyNarrow = width < kNearlyNarrow && width < 0.7 * highSum / falls;
        const double allowed = narrow         ? std::max(tolerance, 2.0)
                               : nearlyNarrow ? std::max(tolerance, 0.5)
                                              : tolerance;
        if (std::fabs(rise.position - expectedRise) > allowed) {
          break;  // a rise off the grid starts the next tone
        }
        if (j + 1 >= count || edges[j + 1].direction > 0) {
          takeRise(j);  // nothing after it to tell otherwise
          ++j;
          break;
        }
        const Edge& fall = edges[j + 1];
        const double expectedFall = rise.position + highSum / falls;
        if (std::fabs(fall.position - expectedFall) <= tolerance) {
          takeRise(j);
          highSum += fall.position - rise.position;
          ++falls;
          tone.lastEdge = j + 1;
          tone.end = fall.position;
          j += 2;
        } else if (fall.position < expectedFall) {
          // A short high half: either the tone was switched off in it, or
          // the rise (on this wave's grid only by chance) begins the next
          // tone, of a higher pitch. That one goes on with halves as short.
          const double w = fall.position - rise.position;
          if (j + 3 < count && edges[j + 2].direction > 0 && edges[j + 3].direction < 0 &&
              std::fabs(edges[j + 2].position - rise.position -
                        (2 * w - 0.5 * kSamplesPerPitCount)) <= 2 * tolerance &&
              std::fabs(edges[j + 3].position - edges[j + 2].position - w) <= tolerance) {
            break;
          }
          // Switched off in a high half: the last edge of the tone.
          takeRise(j);
          tone.endsEarly = true;
          tone.lastEdge = j + 1;
          tone.end = fall.position;
          j += 2;
          break;
        } else {
          // A fall later than any high half of this tone: the rise belongs to
          // the next tone after all.
          break;
        }
      }
      tone.periods = rises;
      tone.period = rises > 0 ? period : 2 * high;
      tone.highTime = highSum / falls;
    }
    tones.push_back(tone);
    i = j;
  }
  if (strayEdges != nullptr) {
    *strayEdges = stray;
  }
  return tones;
}

namespace {

std::vector<double> BlackmanHarris(std::size_t length) {
  std::vector<double> w(length);
  const double denominator = static_cast<double>(length - 1);
  for (std::size_t n = 0; n < length; ++n) {
    const double p = 2 * std::numbers::pi * static_cast<double>(n) / denominator;
    w[n] = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
  }
  return w;
}

double Amplitude(const std::vector<float>& samples, std::size_t begin,
                 const std::vector<double>& window, double windowSum, double hz,
                 double sampleRate) {
  const double omega = 2 * std::numbers::pi * hz / sampleRate;
  const std::complex<double> step(std::cos(omega), -std::sin(omega));
  std::complex<double> phasor(1.0, 0.0);
  std::complex<double> sum(0.0, 0.0);
  for (std::size_t n = 0; n < window.size(); ++n) {
    sum += phasor * (window[n] * samples[begin + n]);
    phasor *= step;
    if ((n & 255) == 255) {
      phasor /= std::abs(phasor);
    }
  }
  return 2 * std::abs(sum) / windowSum;
}

}  // namespace

double WindowedAmplitude(const std::vector<float>& samples, std::size_t begin, std::size_t end,
                         double hz, double sampleRate) {
  if (end <= begin + 1 || end > samples.size()) {
    return 0.0;
  }
  const auto window = BlackmanHarris(end - begin);
  double windowSum = 0;
  for (double v : window) {
    windowSum += v;
  }
  return Amplitude(samples, begin, window, windowSum, hz, sampleRate);
}

double WorstAliasDb(const std::vector<float>& samples, const Tone& tone, double sampleRate,
                    double maxAliasHz, int* checked) {
  int count = 0;
  double worst = -999.0;
  const auto begin = static_cast<std::size_t>(std::max(0.0, std::ceil(tone.onset + 4)));
  const auto end = static_cast<std::size_t>(
      std::min<double>(static_cast<double>(samples.size()), std::floor(tone.end - 4)));
  if (tone.period <= 0 || end < begin + 256) {
    if (checked != nullptr) {
      *checked = 0;
    }
    return worst;
  }
  const auto window = BlackmanHarris(end - begin);
  double windowSum = 0;
  for (double v : window) {
    windowSum += v;
  }
  const double f0 = sampleRate / tone.period;
  const double fundamental = Amplitude(samples, begin, window, windowSum, f0, sampleRate);
  // The window's main lobe reaches 4 bins; keep a bin more away from any
  // true harmonic (and from the low end, where the DC blocker's settling is).
  const double clearance = 5.0 * sampleRate / static_cast<double>(end - begin);
  const int first = static_cast<int>(std::ceil(sampleRate / 2 / f0));
  const int last = static_cast<int>(std::floor(4 * sampleRate / f0));
  for (int k = first; k <= last; ++k) {
    double alias = std::fmod(k * f0, sampleRate);
    if (alias > sampleRate / 2) {
      alias = sampleRate - alias;
    }
    if (alias < std::max(200.0, clearance) || alias > maxAliasHz) {
      continue;
    }
    const double r = std::fmod(alias, f0);
    if (std::min(r, f0 - r) < clearance) {
      continue;
    }
    ++count;
    const double level = Amplitude(samples, begin, window, windowSum, alias, sampleRate);
    worst = std::max(worst, 20 * std::log10(std::max(level, 1e-12) / fundamental));
  }
  if (checked != nullptr) {
    *checked = count;
  }
  return worst;
}

double ToneAcLevel(const std::vector<float>& samples, const Tone& tone) {
  double from = tone.onset;
  double to = tone.end;
  if (tone.periods >= 3) {
    from = tone.onset + tone.period;
    to = tone.onset + (tone.periods - 1) * tone.period;
  }
  const auto begin = static_cast<std::size_t>(std::max(0.0, std::ceil(from)));
  const auto end = std::min(samples.size(), static_cast<std::size_t>(std::floor(to)));
  if (end <= begin + 1) {
    return 0.0;
  }
  double sum = 0, squares = 0;
  for (std::size_t n = begin; n < end; ++n) {
    sum += samples[n];
  }
  const double mean = sum / static_cast<double>(end - begin);
  for (std::size_t n = begin; n < end; ++n) {
    squares += (samples[n] - mean) * (samples[n] - mean);
  }
  return std::sqrt(squares / static_cast<double>(end - begin));
}

double FirstSwingRatio(const std::vector<float>& samples, const std::vector<Edge>& edges,
                       const std::vector<Tone>& tones) {
  if (tones.empty()) {
    return 0.0;
  }
  const Tone& tone = tones[0];
  auto highPeak = [&](std::size_t rise) {
    const auto begin = static_cast<std::size_t>(std::max(0.0, std::ceil(edges[rise].position)));
    const auto end = std::min(samples.size(),
                              static_cast<std::size_t>(std::floor(edges[rise + 1].position)) + 1);
    double peak = 0.0;
    for (std::size_t n = begin; n < end; ++n) {
      peak = std::max(peak, static_cast<double>(samples[n]));
    }
    return peak;
  };
  // The last rise whose fall keeps its place (not a high half cut short).
  std::size_t last = tone.endsEarly ? tone.lastEdge - 1 : tone.lastEdge;
  while (last > tone.firstEdge + 1 &&
         !(edges[last].direction < 0 && edges[last - 1].direction > 0)) {
    --last;
  }
  if (last <= tone.firstEdge + 1 || edges[tone.firstEdge + 1].direction > 0) {
    return 0.0;
  }
  const double steady = highPeak(last - 1);
  return steady > 0.0 ? highPeak(tone.firstEdge) / steady : 0.0;
}

double WorstSilenceDeviation(const std::vector<float>& samples, const std::vector<Tone>& tones,
                             double pole, int guard) {
  double worst = 0;
  auto scan = [&](double from, double to) {
    const auto begin = static_cast<std::size_t>(std::max(1.0, std::ceil(from)));
    const auto end =
        std::min(samples.size(), static_cast<std::size_t>(std::max(0.0, std::floor(to))));
    for (std::size_t n = begin; n < end; ++n) {
      worst = std::max(worst, std::fabs(samples[n] - pole * samples[n - 1]));
    }
  };
  double from = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const Tone& tone = tones[i];
    scan(from, tone.onset - guard);
    from = tone.end + guard;
    if (!tone.endsEarly && tone.periods > 0) {
      // Ended in a low half: the speaker may have been switched off just
      // after the next rise, leaving a pulse too thin to be a step (a blip
      // of well under a sample). That is the sound of the speaker, not a
      // click: leave the place of that rise out. The next tone may begin
      // before that rise, and its start is no part of the silence.
      const double nextRise = tone.end + (tone.period - tone.highTime);
      const double nextOnset =
          i + 1 < tones.size() ? tones[i + 1].onset : static_cast<double>(samples.size());
      scan(from, std::min(nextRise, nextOnset) - guard);
      from = std::max(from, nextRise + guard);
    }
  }
  scan(from, static_cast<double>(samples.size()));
  return worst;
}

namespace {

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void DecodeS16(const std::uint8_t* p, std::size_t count, std::vector<float>& samples) {
  samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(static_cast<std::int16_t>(U16(p + 2 * i))) / 32768.0f;
  }
}

}  // namespace

bool ReadWav(const std::string& path, std::vector<float>& samples, int& sampleRate,
             std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes, error)) {
    return false;
  }
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = path + ": not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = U32(bytes.data() + at + 4);
    const std::uint8_t* body = bytes.data() + at + 8;
    if (at + 8 + size > bytes.size()) {
      error = path + ": chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
      if (U16(body) != 1 || U16(body + 2) != 1 || U16(body + 14) != 16) {
        error = path + ": not 16-bit mono PCM";
        return false;
      }
      sampleRate = static_cast<int>(U32(body + 4));
      haveFormat = true;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      if (!haveFormat) {
        error = path + ": data before fmt";
        return false;
      }
      DecodeS16(body, size / 2, samples);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  error = path + ": no data chunk";
  return false;
}

bool ReadRawS16(const std::string& path, std::vector<float>& samples, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes, error)) {
    return false;
  }
  DecodeS16(bytes.data(), bytes.size() / 2, samples);
  return true;
}

}  // namespace tuneplay::sound::analysis

namespace tuneplay::sound::analysis {

void RefineToneEnds(const std::vector<float>& samples, const std::vector<Edge>& edges,
                    std::vector<Tone>& tones) {
  for (Tone& tone : tones) {
    if (!tone.endsEarly || tone.periods < 1 || tone.lastEdge < 1) {
      continue;
    }
    const Edge& fall = edges[tone.lastEdge];
    const Edge& rise = edges[tone.lastEdge - 1];
    if (fall.position - rise.position >= kNarrow ||
        tone.highTime < fall.position - rise.position + 4) {
      continue;
    }
    // The sound minus itself one period earlier: the wave's own ringing
    // cancels, and what is left is a single falling step at the end, where
    // the earlier period went on high.
    const double p = tone.period;
    auto difference = [&](double t) {
      return Interpolate(samples, t) - Interpolate(samples, t - p);
    };
    const double riseAt = tone.onset + tone.periods * p;
    const double before = difference(riseAt - 3);
    const double after = difference(fall.position + 3.5);
    const double middle = (before + after) / 2;
    double lo = riseAt, hi = fall.position + 2;
    if (difference(lo) < middle || difference(hi) > middle) {
      continue;
    }
    for (int it = 0; it < 30; ++it) {
      const double mid = (lo + hi) / 2;
      if (difference(mid) > middle) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    tone.end = (lo + hi) / 2;
  }
}

}  // namespace tuneplay::sound::analysis
