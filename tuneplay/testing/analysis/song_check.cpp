/*
 * Pairs the tones found in a sound with the notes that should have made them, then measures how
 * far each tone lies from its place. CheckSong expands the plays into one list and walks tones and
 * notes together by pitch, letting one tone stand for several notes of the same divisor. A pairing
 * that fails returns at once with a mismatch text; only a full one goes on to the unit, then the
 * calibration, then the errors of each tone, each step needing the one before. MissingInOrder is a
 * separate, looser test of pitch order alone.
 */
#include "testing/analysis/song_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tuneplay::sound::analysis {

namespace {

// A note after its limits are applied: divisor 0 has become 65536 and times above 1000 units have
// become 1000, so the arithmetic below needs no special cases.
struct Expected {
  std::uint32_t divisor;
  double duration;  // units
  double pause;     // units
};

// The format may hold only conversions for doubles, four at most; snprintf ignores arguments left
// over. Whole numbers are therefore cast by the callers and printed with %.0f.
std::string Describe(const char* format, double a, double b, double c, double d) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

}  // namespace

SongCheck CheckSong(const std::vector<float>& samples, const std::vector<Tone>& tones,
                    const std::vector<SongNote>& notes, int plays,
                    const SongCheckOptions& options) {
  SongCheck result;
  const double fs = options.sampleRate;
  const double perCount = fs / kPitClockHz;
  std::vector<Expected> expected;
  for (int play = 0; play < plays; ++play) {
    for (const SongNote& n : notes) {
      expected.push_back({EffectiveDivisor(n.divisor),
                          static_cast<double>(EffectiveUnits(n.duration)),
                          static_cast<double>(EffectiveUnits(n.pause))});
    }
  }
  const std::size_t count = expected.size();
  // Which tone carries each note's onset; -1 for notes merged into the tone
  // before them.
  std::vector<int> toneOf(count, -1);
  std::vector<std::size_t> noteOf;
  // merged[k] means that note k + 1 sounds on in the tone of note k. The last note never gets the
  // mark, which is what stops the walk over merged notes in errorsOf.
  std::vector<bool> merged(count, false);
  // Used to decide merges, before any unit can be fitted: the fit itself needs to know which note
  // each tone starts with.
  const double roughUnit = options.unitSeconds > 0 ? options.unitSeconds : kDelayUnitSeconds;
  std::size_t k = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const Tone& tone = tones[i];
    if (k >= count) {
      result.mismatch =
          Describe("more tones than notes: a tone at %.3f s", tone.onset / fs, 0, 0, 0);
      return result;
    }
    const double want = kPitClockHz / expected[k].divisor;
    const double got = tone.periods > 0 ? tone.Frequency(fs) : 0.0;
    // A tone shorter than a period has no pitch to measure; it must at least
    // fit in its high half.
    const bool pulse = tone.periods == 0 &&
                       tone.end - tone.onset <= ((expected[k].divisor + 1) / 2) * perCount + 0.5;
    // A pulse has to bypass this test, since its frequency of 0 would always fail. Half a percent
    // is far less than a semitone, which is nearly 6 percent.
    if (!pulse && std::fabs(got / want - 1) > 0.005) {
      result.mismatch = Describe("note %.0f expects %.2f Hz; the tone at %.4f s has %.2f Hz",
                                 static_cast<double>(k), want, tone.onset / fs, got);
      return result;
    }
    toneOf[k] = static_cast<int>(i);
    noteOf.push_back(k);
    const double length = tone.end - tone.onset;
    // The first tone also holds the calibration, so its length gets an allowance; otherwise that
    // excess could pass for a second note of the same divisor.
    double span = k == 0 ? 0.115 * fs : 0.0;
    // The next note is merged when the tone lasts beyond half of that note's duration. With
    // durations 22 and 22 and a pause of 1 the limit is 22 + 1 + 11 = 34 units: a tone of 22 units
    // stays one note, one of 45 units holds both.
    while (k + 1 < count && expected[k + 1].divisor == expected[k].divisor &&
           length >
               span + (expected[k].duration + expected[k].pause + 0.5 * expected[k + 1].duration) *
                          roughUnit * fs) {
      span += (expected[k].duration + expected[k].pause) * roughUnit * fs;
      merged[k] = true;
      ++result.merged;
      ++k;
    }
    ++k;
  }
  if (k != count) {
    result.mismatch = Describe("only %.0f of %.0f notes were heard", static_cast<double>(k),
                               static_cast<double>(count), 0, 0);
    return result;
  }
  result.matched = true;

  // Units from the onset of note a to that of note b.
  auto unitsBetween = [&](std::size_t a, std::size_t b) {
    double units = 0;
    for (std::size_t j = a; j < b; ++j) {
      units += expected[j].duration + expected[j].pause;
    }
    return units;
  };
  // The unit, fitted to the intervals between onsets (the first left out: it
  // holds the calibration).
  double sumXY = 0, sumXX = 0;
  for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
    if (noteOf[i] == 0) {
      continue;
    }
    const double units = unitsBetween(noteOf[i], noteOf[i + 1]);
    sumXY += (tones[i + 1].onset - tones[i].onset) * units;
    sumXX += units * units;
  }
  // Least squares for a line through zero, so long intervals weigh more. Intervals of 1000 samples
  // for 23 units and 2000 for 46 give 115000 / 2645, about 43.5 samples a unit. With fewer than
  // three tones there is nothing to fit and the rough unit stands.
  result.fittedUnitSeconds = sumXX > 0 ? sumXY / sumXX / fs : roughUnit;
  result.unitSeconds = options.unitSeconds > 0 ? options.unitSeconds : result.fittedUnitSeconds;

  // What the first interval holds beyond its notes' units. It depends on the unit, so the nominal
  // unit needs a calibration of its own; a single tone has no interval and gives 0.
  auto calibrationWith = [&](double unit) {
    if (tones.size() < 2) {
      return 0.0;
    }
    return (tones[1].onset - tones[0].onset) / fs - unitsBetween(0, noteOf[1]) * unit;
  };
  result.calibrationSeconds = calibrationWith(result.unitSeconds);
  const double nominalCalibration = calibrationWith(kDelayUnitSeconds);

  struct Errors {
    double length, interval, silence, expectedLength;
    bool hasInterval, hasSilence;
  };
  // The errors of tone i against the expectation with a unit and calibration.
  auto errorsOf = [&](std::size_t i, double unit, double calibration) {
    Errors e{};
    const Tone& tone = tones[i];
    const std::size_t first = noteOf[i];
    std::size_t last = first;
    while (merged[last]) {
      ++last;
    }
    const double extra = first == 0 ? calibration * fs : 0.0;
    const std::uint32_t divisor = expected[first].divisor;
    const double period = divisor * perCount;
    // The high half takes the odd count: divisor 5 is high for 3 counts and low for 2. The
    // division must stay in integers to round this way.
    const double high = ((divisor + 1) / 2) * perCount;
    // The moment the speaker is switched off. Pauses between merged notes count towards it, the
    // pause after the last one does not.
    const double off =
        tone.onset + extra + (unitsBetween(first, last) + expected[last].duration) * unit * fs;
    // Where in the wave the switch-off falls. With a period of 100 samples and a high half of 50,
    // switching off 530 after the onset gives phase 30 and the tone ends there; at 570 the phase
    // is 70 and the last step was at 550.
    const double phase = std::fmod(off - tone.onset, period);
    double end = off;
    if (phase >= high) {
      end = off - phase + high;  // the sound stopped at the start of the low half
    }
    double error = tone.end - end;
    // With the same wave, switching off at 501 gives phase 1, and the fall before it is at 450.
    // The nearer of the two to the measured end is taken, provided that the earlier fall lies
    // after the onset.
    if (phase < 2.0 && off - phase - (period - high) > tone.onset) {
      // A high half cut to under 2 samples is hardly a step at all: the
      // last one heard may be the fall before it.
      const double before = off - phase - (period - high);
      if (std::fabs(tone.end - before) < std::fabs(error)) {
        error = tone.end - before;
        end = before;
      }
    }
    e.length = error;
    e.expectedLength = end - tone.onset;
    double nextOnset = -1;
    std::size_t nextNote = count;
    if (i + 1 < tones.size()) {
      nextOnset = tones[i + 1].onset;
      nextNote = noteOf[i + 1];
    } else if (options.endsAtSongEnd) {
      nextOnset = static_cast<double>(samples.size()) - kEndDecaySeconds * fs;
    }
    if (nextOnset >= 0) {
      const double due = tone.onset + extra + unitsBetween(first, nextNote) * unit * fs;
      e.interval = nextOnset - due;
      if (i + 1 == tones.size()) {
        // The sound's last sample is the last one before the end: the end
        // lies in the sample before the sound's length.
        e.interval = e.interval >= 1 ? e.interval - 1 : (e.interval > 0 ? 0 : e.interval);
        // The silence below must use the adjusted end too, or the rounding to whole samples would
        // show up as a silence error.
        nextOnset = due + e.interval;
      }
      // The calibration is derived from the first interval, so an error measured there would be
      // zero by construction.
      e.hasInterval = first != 0;
      // This equals the interval error minus the length error: an onset 0.3 late after a tone 0.1
      // too long leaves a silence 0.2 too long.
      e.silence = (nextOnset - tone.end) - (due - end);
      e.hasSilence = true;
    }
    return e;
  };

  std::vector<double> levels;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const Tone& tone = tones[i];
    NoteMeasure m;
    m.note = static_cast<int>(noteOf[i]);
    m.expectedHz = kPitClockHz / expected[noteOf[i]].divisor;
    m.measuredHz = tone.periods > 0 ? tone.Frequency(fs) : 0.0;
    m.pitchErrorPercent = tone.periods > 0 ? 100.0 * (m.measuredHz / m.expectedHz - 1.0) : 0.0;
    m.onset = tone.onset;
    m.length = tone.end - tone.onset;
    m.mergedWithNext = merged[noteOf[i]];
    const Errors e = errorsOf(i, result.unitSeconds, result.calibrationSeconds);
    m.expectedLength = e.expectedLength;
    m.lengthError = e.length;
    m.intervalError = e.interval;
    m.hasInterval = e.hasInterval;
    m.silenceError = e.silence;
    m.hasSilence = e.hasSilence;
    m.aliasDb = WorstAliasDb(samples, tone, fs, options.maxAliasHz);
    m.level = ToneAcLevel(samples, tone);
    // ToneAcLevel leaves out the first and last period, so a shorter tone has no whole period left
    // to compare.
    if (tone.periods >= 3) {
      levels.push_back(m.level);
    }
    result.maxPitchErrorPercent =
        std::max(result.maxPitchErrorPercent, std::fabs(m.pitchErrorPercent));
    result.maxLengthError = std::max(result.maxLengthError, std::fabs(m.lengthError));
    if (m.hasInterval) {
      result.maxIntervalError = std::max(result.maxIntervalError, std::fabs(m.intervalError));
    }
    if (m.hasSilence) {
      result.maxSilenceError = std::max(result.maxSilenceError, std::fabs(m.silenceError));
    }
    // Measured from the first onset, so small interval errors of the same sign add up here: ten of
    // 0.1 samples make 1.
    if (i > 0) {
      const double due = tones[0].onset + result.calibrationSeconds * fs +
                         unitsBetween(0, noteOf[i]) * result.unitSeconds * fs;
      result.maxOnsetError = std::max(result.maxOnsetError, std::fabs(tone.onset - due));
    }
    result.worstAliasDb = std::max(result.worstAliasDb, m.aliasDb);
    // The same tone against the nominal unit with its own calibration, kept in seconds instead of
    // samples.
    const Errors nominal = errorsOf(i, kDelayUnitSeconds, nominalCalibration);
    result.maxLengthErrorNominal =
        std::max(result.maxLengthErrorNominal, std::fabs(nominal.length) / fs);
    if (nominal.hasInterval) {
      result.maxIntervalErrorNominal =
          std::max(result.maxIntervalErrorNominal, std::fabs(nominal.interval) / fs);
    }
    result.notes.push_back(m);
  }
  if (!levels.empty()) {
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    result.levelSpreadDb = 20 * std::log10(*hi / *lo);
  }
  // No tones at all gets this far only when the note list is empty too.
  if (!tones.empty()) {
    result.totalSeconds = (tones.back().end - tones.front().onset) / fs;
    const NoteMeasure& last = result.notes.back();
    // Up to the last tone's onset from the nominal unit and the calibration,
    // then the last tone's expected length.
    result.expectedTotalSeconds = unitsBetween(0, noteOf.back()) * kDelayUnitSeconds +
                                  nominalCalibration + last.expectedLength / fs;
  }
  return result;
}

// Takes the earliest heard pitch that fits each expected one and never goes back. That is enough:
// if the notes can be found in order at all, the earliest choices find them.
std::string MissingInOrder(const std::vector<Tone>& tones, const std::vector<SongNote>& notes,
                           int plays, double sampleRate) {
  std::vector<double> heard;  // pitches of the tones, runs counted once
  for (const Tone& tone : tones) {
    if (tone.periods < 2) continue;
    const double hz = tone.Frequency(sampleRate);
    if (heard.empty() || std::fabs(hz / heard.back() - 1) > 0.005) heard.push_back(hz);
  }
  std::size_t next = 0;
  // No effective divisor is 0, so the first note is never taken for a repeat.
  std::uint32_t previous = 0;
  int place = 0;
  for (int play = 0; play < plays; ++play) {
    for (const SongNote& n : notes) {
      const std::uint32_t divisor = EffectiveDivisor(n.divisor);
      ++place;
      // Too short to be sure of two whole periods in the sound.
      if (EffectiveUnits(n.duration) * kDelayUnitSeconds < 3 * divisor / kPitClockHz) continue;
      if (divisor == previous) continue;
      // Notes skipped as too short do not reach this line, so they do not break a run of one
      // pitch.
      previous = divisor;
      const double want = kPitClockHz / divisor;
      while (next < heard.size() && std::fabs(heard[next] / want - 1) > 0.005) ++next;
      if (next == heard.size()) {
        return Describe("note %.0f (%.2f Hz) and those after it did not arrive",
                        static_cast<double>(place - 1), want, 0, 0);
      }
      // A heard pitch answers for one expected run only; the next search starts after it.
      ++next;
    }
  }
  return {};
}

}  // namespace tuneplay::sound::analysis
