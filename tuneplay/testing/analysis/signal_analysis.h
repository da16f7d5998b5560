#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Measurement of rendered or recorded PC speaker sound, from the samples
// alone: where every edge of the square wave lies, how the edges group into
// tones, and each tone's pitch, length and cleanliness. Nothing here knows the
// renderer's internals; it only assumes a band-limited two-level signal.
namespace tuneplay::sound::analysis {

// One step of the speaker signal, found in the samples.
struct Edge {
  double position;  // in samples, the middle of the step
  int direction;    // +1 rising, -1 falling
  double height;    // level after minus level before
};

// Finds the steps of a band-limited two-level signal: a peak of the
// sample-to-sample difference above a third of the largest one marks a step;
// its position is where the signal crosses the middle of the levels 2.5
// samples before and after it, on the band-limited signal between the
// samples (windowed-sinc interpolation).
std::vector<Edge> FindEdges(const std::vector<float>& samples);

// A run of edges on one square-wave grid: rises every period from the onset,
// falls a fixed high time after each rise. The last edge may be a fall that
// comes early (the speaker switched off in a high half).
struct Tone {
  std::size_t firstEdge = 0;  // indexes into the edge list
  std::size_t lastEdge = 0;
  double onset = 0;        // position of the first rise
  double end = 0;          // position of the last edge
  double period = 0;       // samples, fitted over all the tone's edges
  double highTime = 0;     // samples from a rise to its fall
  int periods = 0;         // whole periods from the first to the last rise
  bool endsEarly = false;  // the last edge is a fall before its place
  double Frequency(double sampleRate) const { return sampleRate / period; }
};

// Groups edges into tones (of a 48 kHz signal). tolerance: how far (in samples) an edge may lie
// from its place on the tone's grid and still belong to it. Edges that start
// no tone (a fall with no rise before it in its tone) are left out and
// counted in strayEdges.
std::vector<Tone> SegmentTones(const std::vector<Edge>& edges, double tolerance,
                               std::size_t* strayEdges = nullptr);

// Measures again the end of every tone that ends in a narrow pulse (a high
// half cut to a few samples, whose two steps blur into each other): from the
// sound minus itself one period earlier, in which the pulse's fall stands
// alone.
void RefineToneEnds(const std::vector<float>& samples, const std::vector<Edge>& edges,
                    std::vector<Tone>& tones);

// The level of a sinusoid of frequency hz in samples [begin, end), through a
// 4-term Blackman-Harris window (side lobes 92 dB down): the amplitude the
// sinusoid would need to give the same value.
double WindowedAmplitude(const std::vector<float>& samples, std::size_t begin, std::size_t end,
                         double hz, double sampleRate);

// The largest level, in dB relative to the fundamental, found at the
// frequencies to which the tone's harmonics above half the sample rate would
// fold back if the edges aliased, up to maxAliasHz; frequencies too close to a
// true harmonic for the window to tell apart are skipped. Returns -999 when
// no such frequency can be measured in the tone. checked: how many were.
double WorstAliasDb(const std::vector<float>& samples, const Tone& tone, double sampleRate,
                    double maxAliasHz, int* checked = nullptr);

// The tone's level without its mean: the standard deviation over its whole
// periods, leaving out the first and last period.
double ToneAcLevel(const std::vector<float>& samples, const Tone& tone);

// The first tone's first high half against its steady level: the peak of the
// samples from its first rise to its first fall, over the same in its last
// whole high half. About 1 when the sound starts at its steady level; about 2
// when its first edge is a whole step from silence, a thump. 0 when the first
// tone has no second whole high half to measure against.
double FirstSwingRatio(const std::vector<float>& samples, const std::vector<Edge>& edges,
                       const std::vector<Tone>& tones);

// The largest departure from a DC blocker's free decay (x[n] = pole * x[n-1])
// in the silences between tones, skipping `guard` samples next to each edge
// and next to the place of the rise that would have followed a tone that
// ended in a low half (where a pulse far thinner than a sample may stand):
// any click or noise in a silence shows here.
double WorstSilenceDeviation(const std::vector<float>& samples, const std::vector<Tone>& tones,
                             double pole, int guard);

// Reads 16-bit PCM mono WAV (any rate) as values in [-1, 1).
bool ReadWav(const std::string& path, std::vector<float>& samples, int& sampleRate,
             std::string& error);
// Reads raw signed 16-bit little-endian mono samples.
bool ReadRawS16(const std::string& path, std::vector<float>& samples, std::string& error);

}  // namespace tuneplay::sound::analysis
