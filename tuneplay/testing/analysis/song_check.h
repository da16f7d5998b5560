#pragma once

#include <string>
#include <vector>

#include "core/delay.h"
#include "testing/analysis/signal_analysis.h"
#include "testing/analysis/song_program.h"

// The measured tones of a render or a recording set against the note list of
// the song that made them.
namespace tuneplay::sound::analysis {

struct NoteMeasure {
  int note = 0;  // index into the expanded note list
  double expectedHz = 0;
  double measuredHz = 0;
  double pitchErrorPercent = 0;
  double onset = 0;  // samples
  // How long the tone sounds: from its first rise to its last step. When the
  // speaker is switched off in a low half of the wave, the sound has already
  // stopped at the start of that half; the expected length says the same.
  double length = 0;
  double expectedLength = 0;  // with the unit in use
  double lengthError = 0;     // samples
  // Onset to the next onset against duration + pause (samples); 0 for the
  // first note, whose interval holds the calibration, and for the last.
  double intervalError = 0;
  bool hasInterval = false;
  // The silence from the tone's last step to the next onset, against the
  // same expected from the nominal times.
  double silenceError = 0;
  bool hasSilence = false;
  double aliasDb = -999;
  double level = 0;
  // The next note's onset fell exactly on this tone's wave (same divisor,
  // switched on again at the very phase the wave would have had), so the two
  // cannot be told apart in the sound: measured as one.
  bool mergedWithNext = false;
};

// How long a render goes on after the song's end: the sound's decay.
inline constexpr double kEndDecaySeconds = 0.150;

struct SongCheckOptions {
  double sampleRate = 48000;
  // Seconds per delay unit; 0: fitted to the onsets.
  double unitSeconds = 0;
  // The sound ends its decay (kEndDecaySeconds) after the end of the last
  // pause (a WAV render).
  bool endsAtSongEnd = false;
  double maxAliasHz = 20000;
};

struct SongCheck {
  bool matched = false;
  std::string mismatch;
  std::vector<NoteMeasure> notes;
  double fittedUnitSeconds = 0;
  double unitSeconds = 0;           // the unit the expectations use
  double calibrationSeconds = 0;    // the first tone's excess
  double totalSeconds = 0;          // first onset to the last tone's last step
  double expectedTotalSeconds = 0;  // the same from the nominal unit + calibration
  int merged = 0;
  // Worst figures over the notes.
  double maxPitchErrorPercent = 0;
  double maxLengthError = 0;    // samples
  double maxIntervalError = 0;  // samples
  double maxSilenceError = 0;   // samples
  // Each onset against the first one plus the calibration and the units of
  // the notes before it (samples): where the notes put it.
  double maxOnsetError = 0;
  double worstAliasDb = -999;
  double levelSpreadDb = 0;  // highest minus lowest tone level
  // The same length and interval errors against the nominal unit (seconds).
  double maxLengthErrorNominal = 0;
  double maxIntervalErrorNominal = 0;
};

// notes: one play's notes; plays: how many plays the sound holds.
SongCheck CheckSong(const std::vector<float>& samples, const std::vector<Tone>& tones,
                    const std::vector<SongNote>& notes, int plays, const SongCheckOptions& options);

// Whether every note's pitch arrives in the tones, in order: all a
// recording from a sound server can prove, since a server preempted on a
// busy machine may drop or repeat a stretch and so split a tone or shift
// it. Runs of one pitch count once on both sides, a tone of another pitch
// between two expected ones is let pass, and tones shorter than two periods
// have no pitch to tell. Empty when they all arrive; else which did not.
std::string MissingInOrder(const std::vector<Tone>& tones, const std::vector<SongNote>& notes,
                           int plays, double sampleRate = 48000);

}  // namespace tuneplay::sound::analysis
