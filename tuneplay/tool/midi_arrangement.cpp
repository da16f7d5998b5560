#include "tool/midi_arrangement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tool/pitch.h"
#include "tool/text_format.h"

namespace tuneplay::tool {
namespace {

// A note on the unit grid, its key in range.
struct GridNote {
  std::uint64_t start;
  std::uint64_t end;
  int key;
};

struct Step {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::vector<int> keys;  // highest first
  bool struck = false;    // a note starts with the step, not only ends
};

// One tone of the arrangement before it is cut to the block's limits.
struct Sound {
  int key;
  std::uint64_t duration;
  std::uint64_t pause;
};

int IntoRange(int key, int& moves) {
  const int given = key;
  while (key < kLowestKey) key += 12;
  while (key > kHighestKey) key -= 12;
  if (key != given) ++moves;
  return key;
}

// Splits the song at every start and end of a note, and joins what follows
// without a change in the sounding keys and without a new start.
std::vector<Step> FindSteps(const std::vector<GridNote>& notes, std::uint64_t end) {
  std::vector<std::uint64_t> starts, ends, bounds;
  for (const GridNote& note : notes) {
    starts.push_back(note.start);
    ends.push_back(note.end);
  }
  bounds = starts;
  bounds.insert(bounds.end(), ends.begin(), ends.end());
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  std::vector<const GridNote*> byStart, byEnd;
  for (const GridNote& note : notes) byStart.push_back(&note);
  byEnd = byStart;
  std::sort(byStart.begin(), byStart.end(), [](auto* a, auto* b) { return a->start < b->start; });
  std::sort(byEnd.begin(), byEnd.end(), [](auto* a, auto* b) { return a->end < b->end; });

  std::array<int, kHighestKey + 1> sounding{};
  std::size_t nextStart = 0, nextEnd = 0;
  std::vector<Step> steps;
  for (const std::uint64_t bound : bounds) {
    if (bound >= end) break;
    for (; nextEnd < byEnd.size() && byEnd[nextEnd]->end == bound; ++nextEnd) {
      --sounding[byEnd[nextEnd]->key];
    }
    bool attack = false;
    for (; nextStart < byStart.size() && byStart[nextStart]->start == bound; ++nextStart) {
      ++sounding[byStart[nextStart]->key];
      attack = true;
    }
    std::vector<int> keys;
    for (int key = kHighestKey; key >= 0; --key) {
      if (sounding[key] > 0) keys.push_back(key);
    }
    if (!steps.empty() && !attack && keys == steps.back().keys) continue;
    steps.push_back({bound, 0, std::move(keys), attack});
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].length = (i + 1 < steps.size() ? steps[i + 1].start : end) - steps[i].start;
  }
  return steps;
}

// Arpeggio notes from the highest of these keys down to the lowest and back up.
void AppendArpeggio(std::span<const int> keys, std::uint64_t count, int arpeggioUnits,
                    std::vector<Sound>& sounds) {
  const std::size_t period = keys.size() < 3 ? keys.size() : 2 * (keys.size() - 1);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t phase = i % period;
    const std::size_t key = phase < keys.size() ? phase : period - phase;
    sounds.push_back({keys[key], static_cast<std::uint64_t>(arpeggioUnits), 1});
  }
}

// A struck step: the melody first, for at least two thirds of the step, then
// the other keys in whole arpeggio notes. A step in which notes have only
// ended (the melody released early over a chord that goes on) carries on
// the arpeggio with all its keys, and its rest shorter than an arpeggio note
// stays silent; none at all is a silence.
std::vector<Sound> SoundsOfStep(const Step& step, int arpeggioUnits) {
  const std::uint64_t slot = static_cast<std::uint64_t>(arpeggioUnits) + 1;
  const std::span<const int> keys = step.keys;
  std::vector<Sound> sounds;
  if (!step.struck && keys.size() > 1 && arpeggioUnits > 0) {
    AppendArpeggio(keys, step.length / slot, arpeggioUnits, sounds);
    if (!sounds.empty()) sounds.back().pause += step.length % slot;
    return sounds;
  }
  const std::uint64_t count = keys.size() == 1 || arpeggioUnits == 0 ? 0 : step.length / 3 / slot;
  const std::uint64_t melody = step.length - count * slot;
  // Each tone but the shortest ends one unit early, so that a note repeated
  // is heard as two.
  sounds.push_back(melody >= 2 ? Sound{keys[0], melody - 1, 1} : Sound{keys[0], melody, 0});
  AppendArpeggio(keys.subspan(1), count, arpeggioUnits, sounds);
  return sounds;
}

// A sound as records within the player's longest wait: a long tone is played
// as several in a row, a long pause is carried on by tones of no duration.
void AppendRecords(const Sound& sound, std::vector<NoteRecord>& records) {
  const std::uint16_t divisor = *DivisorOfKey(sound.key);
  std::uint64_t duration = sound.duration;
  for (; duration > kLongestUnits; duration -= kLongestUnits) {
    records.push_back({divisor, kLongestUnits, 0});
  }
  std::uint64_t pause = sound.pause;
  const auto first = static_cast<std::uint16_t>(std::min<std::uint64_t>(pause, kLongestUnits));
  records.push_back({divisor, static_cast<std::uint16_t>(duration), first});
  for (pause -= first; pause > 0;) {
    const auto part = static_cast<std::uint16_t>(std::min<std::uint64_t>(pause, kLongestUnits));
    records.push_back({divisor, 0, part});
    pause -= part;
  }
}

// The records of the steps; a silence lengthens the pause before it.
Arrangement Play(const std::vector<Step>& steps, int arpeggioUnits) {
  std::vector<std::vector<Sound>> sounds;
  std::vector<const Step*> sounding;
  for (const Step& step : steps) {
    std::vector<Sound> played =
        step.keys.empty() ? std::vector<Sound>{} : SoundsOfStep(step, arpeggioUnits);
    if (played.empty()) {
      sounds.back().back().pause += step.length;
      continue;
    }
    sounds.push_back(std::move(played));
    sounding.push_back(&step);
  }
  Arrangement arrangement;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    arrangement.steps.push_back(
        {arrangement.records.size(), sounding[i]->start, sounding[i]->keys});
    for (const Sound& sound : sounds[i]) AppendRecords(sound, arrangement.records);
  }
  return arrangement;
}

// Keeps the first records that fit, and the steps they begin.
void CutTo(Arrangement& arrangement, std::size_t mostRecords, double unitSeconds) {
  const auto unitsOf = [](std::span<const NoteRecord> records) {
    std::uint64_t units = 0;
    for (const NoteRecord& record : records) units += record.duration + record.pause;
    return static_cast<double>(units);
  };
  const double whole = unitsOf(arrangement.records);
  arrangement.records.resize(mostRecords);
  std::erase_if(arrangement.steps,
                [&](const ArrangedStep& step) { return step.firstRecord >= mostRecords; });
  arrangement.fitting.push_back(
      Format("the song is cut after %.1f s of %.1f s: a song holds at most %zu notes",
             unitsOf(arrangement.records) * unitSeconds, whole * unitSeconds, mostRecords));
}

}  // namespace

Arrangement Arrange(std::span<const TimedNote> notes, double songEnd,
                    const ArrangementOptions& options) {
  double first = songEnd;
  for (const TimedNote& note : notes) {
    if (note.end > note.start) first = std::min(first, note.start);
  }
  // A song longer than the most records can play is cut here, so that no
  // file can make the records run into the billions.
  const double mostUnits =
      static_cast<double>(options.mostRecords) * 2 * static_cast<double>(kLongestUnits);
  const auto grid = [&](double seconds) {
    return static_cast<std::uint64_t>(
        std::llround(std::min((seconds - first) / options.unitSeconds, mostUnits)));
  };
  int octaveMoves = 0, shortNotes = 0;
  std::vector<GridNote> onGrid;
  std::uint64_t end = songEnd > first ? grid(songEnd) : 0;
  std::vector<std::string> fitting;
  if (end == static_cast<std::uint64_t>(mostUnits)) {
    fitting.push_back(Format("the song is cut after %.1f s: %zu notes last no longer",
                             mostUnits * options.unitSeconds, options.mostRecords));
  }
  for (const TimedNote& note : notes) {
    if (note.end <= note.start) continue;  // heard as nothing
    const GridNote placed{grid(note.start), grid(note.end), IntoRange(note.key, octaveMoves)};
    if (placed.end == placed.start) {
      ++shortNotes;
      continue;
    }
    onGrid.push_back(placed);
    end = std::max(end, placed.end);
  }
  const std::vector<Step> steps = FindSteps(onGrid, end);

  Arrangement arrangement = Play(steps, options.arpeggioUnits);
  arrangement.fitting = fitting;
  if (arrangement.records.size() > options.mostRecords && options.arpeggioUnits > 0) {
    arrangement.fitting.push_back(
        Format("the chords are played as their melody alone: with arpeggios the song takes %zu "
               "notes, and a song holds at most %zu",
               arrangement.records.size(), options.mostRecords));
    fitting = std::move(arrangement.fitting);
    arrangement = Play(steps, 0);
    arrangement.fitting = std::move(fitting);
  }
  if (arrangement.records.size() > options.mostRecords) {
    CutTo(arrangement, options.mostRecords, options.unitSeconds);
  }
  for (const NoteRecord& record : arrangement.records) {
    arrangement.units += record.duration + record.pause;
  }
  for (const ArrangedStep& step : arrangement.steps) arrangement.chords += step.keys.size() > 1;
  arrangement.octaveMoves = octaveMoves;
  arrangement.shortNotes = shortNotes;
  return arrangement;
}

}  // namespace tuneplay::tool
