// tp_sound_analyze: measures PC speaker sound (a WAV render or a raw 16-bit
// recording) against the note list of the song that made it, and checks the
// figures against limits. Exit code 0 when every check passes, 1 when one
// fails, 2 on bad input.
//
//   tp_sound_analyze (--wav FILE | --raw FILE) (--song PROGRAM | --notes FILE)
//                    [options]
//
// --notes FILE: "divisor duration pause" a line, for a made-up tune.
// Options (defaults in brackets):
//   --plays N                  plays the sound holds [the song's]
//   --unit fit|nominal|SECONDS the delay unit the expectations use [fit]
//   --ends-at-song-end         the sound ends with the last pause and its decay (a render)
//   --tolerance SAMPLES        how far an edge may lie off its wave's grid [0.25]
//   --max-pitch-error-percent X              [0.1]
//   --max-length-error-samples X             tone lengths [1]
//   --max-interval-error-samples X           onset to onset [1]
//   --max-silence-error-samples X            pauses [1]
//   --max-onset-error-samples X  each onset against the first + calibration [none]
//   --calibration-ms MIN MAX                 the first tone's excess [54 111]
//   --unit-range-percent X     fitted unit within X % of tick/55 [0.5]
//   --max-total-error-percent X              [1]
//   --max-alias-db X           fold-back level re the fundamental [-70]
//   --max-level-spread-db X                  [0.5]
//   --max-silence-deviation X  departure from free decay in silences [0.002]
//   --max-peak X                             [0.6]
//   --max-merged N             notes merged with the next [no limit]
//   --json FILE                write the figures as JSON
//   --list                     print a line a note
//   --arrival-only             check only that every note arrives, in order
//                              (a sound server's recording; the rest is left out)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/analysis/signal_analysis.h"
#include "testing/analysis/song_check.h"
#include "testing/analysis/song_program.h"

using namespace tuneplay::sound::analysis;

namespace {

// Each sample of a free decay is this fraction of the one before, so a level falls to 1/e in about
// 764 samples (15.9 ms). The value holds only at 48 kHz, the one rate main lets through.
constexpr double kDcPole = 0.99869184;  // exp(-2 pi 10 / 48000), the renderer's

// The defaults repeat the brackets in the option list above and have to change together with them.
// Options overwrite the fields as they are read, so the last of a repeated option counts.
struct Limits {
  double pitchPercent = 0.1;
  double lengthSamples = 1;
  double intervalSamples = 1;
  double silenceSamples = 1;
  // Stands for no limit: every finite error in samples stays below it.
  double onsetSamples = 1e300;
  double calibrationMinMs = 54;
  double calibrationMaxMs = 111;
  double unitRangePercent = 0.5;
  double totalPercent = 1;
  double aliasDb = -70;
  double levelSpreadDb = 0.5;
  double silenceDeviation = 0.002;
  double peak = 0.6;
  // Allowed distance from 1 on either side, so first half-cycles of 0.90 to 1.10 of the steady
  // level pass. No option changes it.
  double firstSwing = 0.10;
  // Negative leaves the count unchecked; 0 is a real limit that allows no merged note at all.
  int merged = -1;
};

// Returns the code instead of exiting, so main can write "return Usage(...)" and bad input stays
// apart from the 1 of a failed check.
int Usage(const char* why) {
  std::fprintf(stderr, "tp_sound_analyze: %s\n", why);
  return 2;
}

}  // namespace

// Reads the options, then the sound, then the notes, and returns 2 as soon as one of them is
// unusable. From there the path is samples to edges to tones, which CheckSong sets against the
// notes. Failed checks are collected as texts, and whether that list is empty decides the verdict
// and the exit code.
int main(int argc, char** argv) {
  std::string wav, raw, songPath, notesPath, jsonPath, unit = "fit";
  int plays = 0;
  bool endsAtSongEnd = false, list = false, arrivalOnly = false;
  double tolerance = 0.25;
  Limits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the current option and moves the loop's own i past it, so the value
    // is not read as an option in turn. A leading dash is no obstacle, which lets --max-alias-db
    // take -70. With no argument left it ends the program with 2 itself, since a lambda cannot
    // return from main.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tp_sound_analyze: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&]() { return std::atof(next()); };
    if (a == "--wav")
      wav = next();
    else if (a == "--raw")
      raw = next();
    else if (a == "--song")
      songPath = next();
    else if (a == "--notes")
      notesPath = next();
    else if (a == "--plays")
      plays = std::atoi(next());
    else if (a == "--unit")
      unit = next();
    else if (a == "--ends-at-song-end")
      endsAtSongEnd = true;
    else if (a == "--tolerance")
      tolerance = number();
    else if (a == "--max-pitch-error-percent")
      limits.pitchPercent = number();
    else if (a == "--max-length-error-samples")
      limits.lengthSamples = number();
    else if (a == "--max-interval-error-samples")
      limits.intervalSamples = number();
    else if (a == "--max-silence-error-samples")
      limits.silenceSamples = number();
    else if (a == "--max-onset-error-samples")
      limits.onsetSamples = number();
    else if (a == "--calibration-ms") {
      // Two statements fix the order, MIN before MAX. As two arguments of one call the reads could
      // happen in either order.
      limits.calibrationMinMs = number();
      limits.calibrationMaxMs = number();
    } else if (a == "--unit-range-percent")
      limits.unitRangePercent = number();
    else if (a == "--max-total-error-percent")
      limits.totalPercent = number();
    else if (a == "--max-alias-db")
      limits.aliasDb = number();
    else if (a == "--max-level-spread-db")
      limits.levelSpreadDb = number();
    else if (a == "--max-silence-deviation")
      limits.silenceDeviation = number();
    else if (a == "--max-peak")
      limits.peak = number();
    else if (a == "--max-merged")
      limits.merged = std::atoi(next());
    else if (a == "--json")
      jsonPath = next();
    else if (a == "--list")
      list = true;
    else if (a == "--arrival-only")
      arrivalOnly = true;
    else
      return Usage(("unknown argument " + a).c_str());
  }
  std::vector<float> samples;
  // Only ReadWav is handed the rate. A raw recording carries none, so it keeps this value, passes
  // the check below and must really have been made at 48 kHz.
  int rate = 48000;
  std::string error;
  if (!wav.empty()) {
    if (!ReadWav(wav, samples, rate, error)) return Usage(error.c_str());
  } else if (!raw.empty()) {
    if (!ReadRawS16(raw, samples, error)) return Usage(error.c_str());
  } else {
    return Usage("give --wav or --raw");
  }
  // The limits in samples, kDcPole and the divisions by 48000 below all rest on this rate.
  if (rate != 48000) return Usage("the sound must be 48 kHz");
  SongProgram song;
  if (!songPath.empty()) {
    if (!ReadSongProgram(songPath, song, error)) return Usage(error.c_str());
  } else if (!notesPath.empty()) {
    std::ifstream in(notesPath);
    // Line ends count as plain white space here, so it is the groups of three numbers that matter.
    // A file that cannot be opened gives no notes and ends at the check after the loop.
    unsigned d, u, p;
    while (in >> d >> u >> p) {
      song.notes.push_back({static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(u),
                            static_cast<std::uint16_t>(p)});
    }
    if (song.notes.empty()) return Usage("no notes in the notes file");
  } else {
    return Usage("give --song or --notes");
  }
  // 0 means that --plays was not given.
  if (plays == 0) plays = song.plays;

  // The order matters: tones are built from the edges, and RefineToneEnds then works on those
  // tones in place, so it has to run before anything reads where they end.
  const auto edges = FindEdges(samples);
  std::size_t stray = 0;
  auto tones = SegmentTones(edges, tolerance, &stray);
  RefineToneEnds(samples, edges, tones);
  // Leaves before any timing, level or click check, so stray steps are not judged and --json and
  // --list have no effect in this mode.
  if (arrivalOnly) {
    const std::string missing = MissingInOrder(tones, song.notes, plays);
    std::printf("sound: %.3f s, %zu tones for %zu notes; %s\n", samples.size() / 48000.0,
                tones.size(), song.notes.size() * static_cast<std::size_t>(plays),
                missing.empty() ? "every note arrived, in order" : missing.c_str());
    std::printf(missing.empty() ? "PASS\n" : "FAILED\n");
    return missing.empty() ? 0 : 1;
  }
  // For "fit" unitSeconds keeps its default, and CheckSong goes by the unit it fits to the tones.
  // Text other than the two words is read as seconds: 0.001 is a unit of 1 ms.
  SongCheckOptions options;
  options.endsAtSongEnd = endsAtSongEnd;
  if (unit == "nominal")
    options.unitSeconds = tuneplay::kDelayUnitSeconds;
  else if (unit != "fit")
    options.unitSeconds = std::atof(unit.c_str());
  const SongCheck check = CheckSong(samples, tones, song.notes, plays, options);

  // Steps that are not whole speaker steps, away from close neighbours.
  std::vector<double> heights;
  // Sizes without sign, so that rises and falls can share one median.
  for (const Edge& e : edges) heights.push_back(std::fabs(e.height));
  double median = 0;
  int partial = 0;
  if (!heights.empty()) {
    // nth_element reorders what it works on, and heights[i] must stay in line with edges[i] below,
    // hence the copy. For an even count this picks the upper of the two middle values: index 2 of
    // 4.
    auto sorted = heights;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < edges.size(); ++i) {
      // Steps less than 6 samples apart disturb each other's measured height, so neither is
      // judged. The index tests keep the first and last edge from looking past the ends.
      const bool crowded = (i > 0 && edges[i].position - edges[i - 1].position < 6) ||
                           (i + 1 < edges.size() && edges[i + 1].position - edges[i].position < 6);
      // The sound's first step rises from silence to the wave's mean: half
      // a step.
      const double expected = i == 0 && edges[0].direction > 0 ? median / 2 : median;
      // With a median of 0.5, a step passes from 0.425 to 0.575, and a rising first step from
      // 0.2125 to 0.2875.
      if (!crowded && std::fabs(heights[i] / expected - 1) > 0.15) ++partial;
    }
  }
  double peak = 0;
  for (float s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  // This figure and the next need the tones but not the song, so they are measured and judged even
  // when the notes do not match.
  const double silenceDeviation = WorstSilenceDeviation(samples, tones, kDcPole, 26);
  const double firstSwing = FirstSwingRatio(samples, edges, tones);

  const double fs = 48000;
  const std::size_t expectedNotes = song.notes.size() * static_cast<std::size_t>(plays);
  std::printf(
      "sound: %.3f s, %zu steps (step height %.4f), %zu tones for %zu notes; "
      "stray steps %zu, partial steps %d\n",
      samples.size() / fs, edges.size(), median, tones.size(), expectedNotes, stray, partial);
  std::printf("first half-cycle: %.4f of the steady level\n", firstSwing);
  std::vector<std::string> failures;
  // Collects instead of stopping, so one run reports every check that failed.
  auto fail = [&](const std::string& why) { failures.push_back(why); };
  // The figures in check are printed and held against limits only after a match. The checks that
  // follow this block run either way.
  if (!check.matched) {
    fail("tones do not match the notes: " + check.mismatch);
  } else {
    // With no expected length the ratio becomes 0 instead of a division by zero, which counts as
    // an error of 100 % further down.
    const double ratio =
        check.expectedTotalSeconds > 0 ? check.totalSeconds / check.expectedTotalSeconds : 0;
    std::printf(
        "unit: %.6f ms fitted (tick/55 is %.6f ms, %+.3f %%), using %.6f ms; "
        "calibration %.2f ms; merged notes %d\n",
        check.fittedUnitSeconds * 1e3, tuneplay::kDelayUnitSeconds * 1e3,
        100 * (check.fittedUnitSeconds / tuneplay::kDelayUnitSeconds - 1), check.unitSeconds * 1e3,
        check.calibrationSeconds * 1e3, check.merged);
    std::printf("pitch error: max %.5f %%\n", check.maxPitchErrorPercent);
    std::printf(
        "tone length error: max %.3f samples; onset interval error: max %.3f samples; "
        "pause error: max %.3f samples; onset error: max %.3f samples\n",
        check.maxLengthError, check.maxIntervalError, check.maxSilenceError, check.maxOnsetError);
    // These two are taken against tick/55 whatever --unit says. They arrive in seconds, hence the
    // 1e3, and are only reported: no limit below reads them.
    std::printf(
        "against tick/55: tone length error max %.3f ms, onset interval error max %.3f ms\n",
        check.maxLengthErrorNominal * 1e3, check.maxIntervalErrorNominal * 1e3);
    std::printf(
        "total: %.4f s from the first onset to the last step; nominal + calibration %.4f s; "
        "ratio %.5f\n",
        check.totalSeconds, check.expectedTotalSeconds, ratio);
    std::printf(
        "worst fold-back: %.1f dB re the fundamental (below %.0f Hz); level spread %.3f dB; "
        "peak %.4f; silence deviation %.6f\n",
        check.worstAliasDb, options.maxAliasHz, check.levelSpreadDb, peak, silenceDeviation);
    if (list) {
      for (const NoteMeasure& m : check.notes) {
        std::printf(
            "note %4d at %9.2f: %8.2f Hz (%+.5f %%) length %8.2f (%+.3f) interval %+.3f "
            "pause %+.3f alias %6.1f dB level %.4f%s\n",
            m.note, m.onset, m.measuredHz, m.pitchErrorPercent, m.length, m.lengthError,
            m.intervalError, m.silenceError, m.aliasDb, m.level,
            m.mergedWithNext ? " merged with next" : "");
      }
    }
    char text[200];
    // The comparison is negated so that a figure that is not a number fails too; "value > limit"
    // would let it pass. A value equal to its limit passes. The text buffer can be used again at
    // once because fail stores a copy.
    auto over = [&](const char* what, double value, double limit) {
      if (!(value <= limit)) {
        std::snprintf(text, sizeof text, "%s %.4g over the limit %.4g", what, value, limit);
        fail(text);
      }
    };
    // Each merge leaves one tone fewer than notes: 17 notes with one merge give 16 tones, and 16 +
    // 1 is 17 again.
    if (tones.size() + static_cast<std::size_t>(check.merged) != expectedNotes) fail("tone count");
    over("pitch error (%)", check.maxPitchErrorPercent, limits.pitchPercent);
    over("tone length error (samples)", check.maxLengthError, limits.lengthSamples);
    over("onset interval error (samples)", check.maxIntervalError, limits.intervalSamples);
    over("pause error (samples)", check.maxSilenceError, limits.silenceSamples);
    over("onset error (samples)", check.maxOnsetError, limits.onsetSamples);
    const double calibrationMs = check.calibrationSeconds * 1e3;
    // A range with two ends, so it does not go through over; both ends themselves pass.
    if (calibrationMs < limits.calibrationMinMs || calibrationMs > limits.calibrationMaxMs) {
      std::snprintf(text, sizeof text, "calibration %.2f ms outside %.1f to %.1f ms", calibrationMs,
                    limits.calibrationMinMs, limits.calibrationMaxMs);
      fail(text);
    }
    // Judges the fitted unit, not the one in use, so choosing another --unit does not get round
    // this check. A unit 0.6 % short fails the default just as one 0.6 % long does.
    over("unit off tick/55 (%)",
         std::fabs(100 * (check.fittedUnitSeconds / tuneplay::kDelayUnitSeconds - 1)),
         limits.unitRangePercent);
    // A ratio of 0.985 is an error of 1.5 % and fails the default of 1.
    over("total length error (%)", std::fabs(100 * (ratio - 1)), limits.totalPercent);
    // Lower is better and the figures are negative: -85 passes a limit of -70, -60 does not.
    over("fold-back (dB)", check.worstAliasDb, limits.aliasDb);
    over("level spread (dB)", check.levelSpreadDb, limits.levelSpreadDb);
    if (limits.merged >= 0) over("merged notes", check.merged, limits.merged);
  }
  if (stray != 0) fail("stray steps (a fall with no tone)");
  if (partial != 0) fail("partial steps (clicks)");
  if (peak > limits.peak) fail("peak level");
  // Negated like the comparison in over, so a ratio that is not a number fails. An offset decaying
  // from the first rise pushes the ratio up, to about 2 when it starts at half the swing.
  if (!(std::fabs(firstSwing - 1) <= limits.firstSwing)) {
    fail("the first half-cycle is off the steady level (a thump)");
  }
  if (silenceDeviation > limits.silenceDeviation) fail("noise or clicks in a silence");
  // Only for a sound said to end with the song, since another recording may stop in the middle of
  // a tone. The test for empty guards samples.back().
  if (endsAtSongEnd && !samples.empty()) {
    // The decay after the end reaches below -60 dBFS: no step at the end.
    const double endDbfs = 20 * std::log10(std::max(1e-12, std::fabs(double(samples.back()))));
    std::printf("end: the last sample at %.1f dBFS\n", endDbfs);
    if (endDbfs > -60) fail("the sound does not decay at its end");
  }

  // Written after the last check, so the failure count is complete; the texts themselves go only
  // to the standard output. The file is written without a match as well, so a reader should look
  // at "matched" before using the song figures.
  if (!jsonPath.empty()) {
    std::ofstream out(jsonPath);
    // Nine significant digits instead of the stream's usual six, so small differences between
    // units of about a millisecond, written in seconds, survive.
    out.precision(9);
    out << "{\"matched\": " << (check.matched ? "true" : "false") << ", \"tones\": " << tones.size()
        << ", \"notes\": " << expectedNotes << ", \"merged\": " << check.merged
        << ", \"fitted_unit_s\": " << check.fittedUnitSeconds
        << ", \"nominal_unit_s\": " << tuneplay::kDelayUnitSeconds
        << ", \"calibration_s\": " << check.calibrationSeconds
        << ", \"total_s\": " << check.totalSeconds
        << ", \"expected_total_s\": " << check.expectedTotalSeconds
        << ", \"max_pitch_error_percent\": " << check.maxPitchErrorPercent
        << ", \"max_length_error_samples\": " << check.maxLengthError
        << ", \"max_interval_error_samples\": " << check.maxIntervalError
        << ", \"max_onset_error_samples\": " << check.maxOnsetError
        << ", \"max_silence_error_samples\": " << check.maxSilenceError
        << ", \"max_length_error_nominal_s\": " << check.maxLengthErrorNominal
        << ", \"max_interval_error_nominal_s\": " << check.maxIntervalErrorNominal
        << ", \"worst_alias_db\": " << check.worstAliasDb
        << ", \"level_spread_db\": " << check.levelSpreadDb << ", \"peak\": " << peak
        << ", \"silence_deviation\": " << silenceDeviation << ", \"stray_steps\": " << stray
        << ", \"partial_steps\": " << partial << ", \"first_swing\": " << firstSwing
        << ", \"failures\": " << failures.size() << "}\n";
  }
  for (const std::string& f : failures) std::printf("FAIL: %s\n", f.c_str());
  std::printf(failures.empty() ? "PASS\n" : "FAILED\n");
  return failures.empty() ? 0 : 1;
}
