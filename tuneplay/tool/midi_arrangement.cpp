#include "tool/midi_arrangement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <queue>
#include <string_view>
#include <utility>

#include "tool/pitch.h"
#include "tool/text_format.h"

namespace tuneplay::tool {
namespace {

// A melody note keeps at least this long, and at least half its length,
// before arpeggio notes take the rest of it: shorter, it would be heard as
// a grace note before the chord rather than as the tune.
constexpr std::uint64_t kMelodyHeldUnits = 60;
// An arpeggio note sounds as a pitch, not a thump, from 3 cycles on.
constexpr double kArpeggioCycles = 3;

// A note on the unit grid, its key in range. Units stay below 2^32: the
// song is cut at the longest a block can play.
struct GridNote {
  std::uint32_t start;
  std::uint32_t end;
  std::int16_t key;
};

// The song as the arrangement reads it: the melody as one line, one note at
// a time, and the accompaniment by start.
struct Lines {
  std::vector<GridNote> melody;
  std::vector<GridNote> accompaniment;
  std::uint64_t end = 0;
};

// The keys of a chord, one for each pitch class, lowest first.
struct Chord {
  std::array<int, 12> keys{};
  int size = 0;

  bool operator==(const Chord& other) const {
    return size == other.size && std::equal(keys.begin(), keys.begin() + size, other.keys.begin());
  }
  std::vector<int> Keys() const { return {keys.begin(), keys.begin() + size}; }

  // At most 12 keys: sorted in place, lowest first.
  void Sort() {
    for (int i = 1; i < size; ++i) {
      for (int j = i;
           j > 0 && keys[static_cast<std::size_t>(j - 1)] > keys[static_cast<std::size_t>(j)];
           --j) {
        std::swap(keys[static_cast<std::size_t>(j - 1)], keys[static_cast<std::size_t>(j)]);
      }
    }
  }
};

// The accompaniment's notes sounding at a moment, moment after moment.
class Sounding {
 public:
  explicit Sounding(std::span<const GridNote> notes) : notes_(notes) {}

  // Moments must not go back.
  void AdvanceTo(std::uint64_t at) {
    for (; next_ < notes_.size() && notes_[next_].start <= at; ++next_) {
      if (notes_[next_].end <= at) continue;
      ends_.push({notes_[next_].end, notes_[next_].key});
      ++count_[static_cast<std::size_t>(notes_[next_].key)];
    }
    while (!ends_.empty() && ends_.top().first <= at) {
      --count_[static_cast<std::size_t>(ends_.top().second)];
      ends_.pop();
    }
  }

  // The next moment a note starts or ends.
  std::uint64_t NextChange() const {
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    if (next_ < notes_.size()) next = notes_[next_].start;
    if (!ends_.empty()) next = std::min<std::uint64_t>(next, ends_.top().first);
    return next;
  }

  // Each pitch class sounding but the melody's, at the lowest key it sounds
  // in: the melody's own pitch is heard already, and again under it would
  // strike it anew.
  Chord Now(int melodyKey = -1) const {
    std::array<int, 12> lowest;
    lowest.fill(-1);
    for (int key = kHighestKey; key >= kLowestKey; --key) {
      if (count_[static_cast<std::size_t>(key)] > 0 &&
          (melodyKey < 0 || (key - melodyKey) % 12 != 0)) {
        lowest[static_cast<std::size_t>(key % 12)] = key;
      }
    }
    Chord chord;
    for (const int key : lowest) {
      if (key >= 0) chord.keys[static_cast<std::size_t>(chord.size++)] = key;
    }
    chord.Sort();
    return chord;
  }

 private:
  using End = std::pair<std::uint32_t, std::int16_t>;
  std::span<const GridNote> notes_;
  std::size_t next_ = 0;
  std::priority_queue<End, std::vector<End>, std::greater<>> ends_;
  std::array<int, kHighestKey + 1> count_{};
};

// How much of the arpeggio is played: every note of every chord, or at most
// so many notes a chord, on one chord in so many; none at all when off.
struct Thinning {
  std::size_t perChord = std::numeric_limits<std::size_t>::max();
  std::size_t everyNth = 1;
  bool arpeggio = true;
};

// A stretch of the arrangement before it becomes records: a tone for some
// units (its last unit silent, to set it off from the next), then silence.
struct Piece {
  int key = -1;  // none: silence
  std::uint64_t start = 0;
  std::uint64_t tone = 0;
  std::uint64_t pause = 0;
  bool melodyOnset = false;
  std::optional<ArrangedStep> step;  // the step it begins
};

// Pieces in time order into records, merging what would be a click into
// its neighbours: a tone too short is first lengthened into its own
// silence, else heard as part of the tone before it (or as silence after a
// silence); the first tone of the song, if short, takes time from the next
// unless that begins a melody note. So no melody onset ever moves.
class Records {
 public:
  Records(const ArrangementOptions& options, std::size_t most)
      : need_(static_cast<std::uint64_t>(options.shortestUnits) + 1), most_(most) {}

  bool Full() const { return out_.records.size() > most_; }

  void Add(Piece piece) {
    if (piece.key < 0) {
      if (newest_) {
        newest_->pause += piece.tone;
      } else {
        leading_ += piece.tone;
      }
      return;
    }
    if (newest_) Settle(std::move(*newest_));
    newest_ = std::move(piece);
  }

  Arrangement Finish() {
    if (newest_) Settle(std::move(*newest_));
    newest_.reset();
    if (last_) Write(*last_);
    last_.reset();
    return std::move(out_);
  }

 private:
  void Settle(Piece piece) {
    if (piece.tone < need_) {
      const std::uint64_t taken = std::min(need_ - piece.tone, piece.pause);
      piece.tone += taken;
      piece.pause -= taken;
    }
    if (!last_) {
      last_ = std::move(piece);
      return;
    }
    if (piece.tone < need_) {
      if (last_->pause == 0) {
        last_->tone += piece.tone;
      } else {
        last_->pause += piece.tone;
      }
      last_->pause += piece.pause;
      return;
    }
    if (last_->tone < need_ && !piece.melodyOnset) {
      std::uint64_t taken = std::min(need_ - last_->tone, piece.tone);
      if (piece.tone - taken < need_) taken = piece.tone;
      last_->tone += taken;
      piece.tone -= taken;
      piece.start += taken;
      if (piece.step) piece.step->start = piece.start;
      if (piece.tone == 0) {
        last_->pause += piece.pause;
        return;
      }
    }
    Write(*last_);
    last_ = std::move(piece);
  }

  void AppendPause(std::uint64_t pause) {
    std::vector<NoteRecord>& records = out_.records;
    while (pause > 0) {
      if (records.back().pause == kLongestUnits) records.push_back({records.back().divisor, 0, 0});
      const std::uint64_t room = kLongestUnits - records.back().pause;
      const std::uint64_t part = std::min(room, pause);
      records.back().pause = static_cast<std::uint16_t>(records.back().pause + part);
      pause -= part;
    }
  }

  // A tone longer than the player's longest wait is played as tones of
  // equal length in a row with no pause between: heard as one.
  void Write(const Piece& piece) {
    if (Full()) return;
    std::vector<NoteRecord>& records = out_.records;
    if (records.empty() && leading_ > 0) {
      // Silence before the first tone (after a note too short to keep):
      // a record of no duration carries it, so that no time is lost.
      records.push_back({*DivisorOfKey(piece.key), 0, 0});
      AppendPause(leading_);
    }
    const std::uint16_t divisor = *DivisorOfKey(piece.key);
    if (piece.tone < need_) {
      // Only the song's first or last tone can be left this short: it is
      // kept as silence, and begins no step.
      if (records.empty()) records.push_back({divisor, 0, 0});
      AppendPause(piece.tone + piece.pause);
      return;
    }
    if (piece.step) {
      out_.steps.push_back(*piece.step);
      out_.steps.back().firstRecord = records.size();
      out_.steps.back().start = piece.start;
    }
    if (piece.melodyOnset) ++out_.melodyHeard;
    const std::uint64_t duration = piece.tone >= 2 ? piece.tone - 1 : piece.tone;
    const std::uint64_t parts = (duration + kLongestUnits - 1) / kLongestUnits;
    for (std::uint64_t i = 0; i < parts; ++i) {
      const std::uint64_t part = duration / parts + (i < duration % parts ? 1 : 0);
      records.push_back({divisor, static_cast<std::uint16_t>(part), 0});
    }
    AppendPause(piece.tone - duration + piece.pause);
  }

  std::uint64_t need_;
  std::size_t most_;
  Arrangement out_;
  std::optional<Piece> last_;    // settled, not yet written: it may still grow
  std::optional<Piece> newest_;  // its silence may still grow
  std::uint64_t leading_ = 0;    // silence before the first tone
};

// The lowest key a tone of these units plays 3 cycles of.
int LowestKeyFor(std::uint64_t units, double unitSeconds) {
  const double hertz = kArpeggioCycles / (static_cast<double>(units) * unitSeconds);
  return static_cast<int>(std::ceil(69 + 12 * std::log2(hertz / 440)));
}

// Renders the song with so much of its arpeggio; stops once it holds more
// records than a block can, so it never makes more than that.
class Renderer {
 public:
  Renderer(const Lines& lines, const ArrangementOptions& options, const Thinning& thinning)
      : lines_(lines),
        thinning_(thinning),
        slot_(static_cast<std::uint64_t>(options.arpeggioUnits) + 1),
        unitSeconds_(options.unitSeconds),
        shortest_(static_cast<std::uint64_t>(options.shortestUnits) + 1),
        lowestArpeggio_(LowestKeyFor(static_cast<std::uint64_t>(std::max(options.arpeggioUnits, 1)),
                                     options.unitSeconds)),
        sounding_(lines.accompaniment),
        records_(options, options.mostRecords) {}

  Arrangement Run() {
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < lines_.melody.size() && !records_.Full(); ++i) {
      Rest(at, lines_.melody[i].start);
      Melody(lines_.melody[i], i);
      at = lines_.melody[i].end;
    }
    Rest(at, lines_.end);
    Arrangement out = records_.Finish();
    out.chords = chords_;
    out.accompanied = !lines_.accompaniment.empty();
    out.arpeggioNotes = arpeggioNotes_;
    out.raisedKeys = raisedKeys_;
    return out;
  }

 private:
  // A chord's keys as arpeggio notes: each raised by octaves until the
  // note lasts 3 cycles, lowest first, so that the cycle through them goes
  // evenly up.
  Chord Raised(Chord chord) {
    for (int i = 0; i < chord.size; ++i) {
      int& key = chord.keys[static_cast<std::size_t>(i)];
      while (key < lowestArpeggio_ && key + 12 <= kHighestKey) key += 12;
    }
    chord.Sort();
    return chord;
  }

  void Arpeggio(int key, std::uint64_t start, std::uint64_t tone, int unraisedKey,
                std::optional<ArrangedStep> step = std::nullopt) {
    ++arpeggioNotes_;
    if (key != unraisedKey) ++raisedKeys_;
    records_.Add({key, start, tone, 0, false, std::move(step)});
  }

  // The key of the chord's note at this place of the cycle, and the same
  // note before it was raised.
  std::pair<int, int> Note(const Chord& chord, std::size_t place) {
    const Chord raised = Raised(chord);
    const auto at = static_cast<std::size_t>(place % static_cast<std::size_t>(chord.size));
    const int key = raised.keys[at];
    for (int i = 0; i < chord.size; ++i) {
      if ((chord.keys[static_cast<std::size_t>(i)] - key) % 12 == 0) {
        return {key, chord.keys[static_cast<std::size_t>(i)]};
      }
    }
    return {key, key};
  }

  // A melody note is held as one tone from its onset. The accompaniment
  // sounding at the onset is hinted in the melody note's end by arpeggio
  // notes at a steady rate, each from the chord sounding when it begins,
  // only where the melody keeps enough to be heard as the note it is; a
  // chord of one pitch class is one tone there, not a repeated one.
  void Melody(const GridNote& note, std::size_t index) {
    const std::uint64_t length = note.end - note.start;
    sounding_.AdvanceTo(note.start);
    Chord chord = sounding_.Now(note.key);
    std::uint64_t count = 0;
    std::uint64_t arpeggio = 0;  // units of the note's end given to the chord
    if (thinning_.arpeggio && chord.size > 0 && index % thinning_.everyNth == 0) {
      const std::uint64_t kept = std::max(length / 2, kMelodyHeldUnits);
      if (length > kept)
        count = std::min<std::uint64_t>((length - kept) / slot_, thinning_.perChord);
      if (count > 0) arpeggio = chord.size == 1 ? length - kept : count * slot_;
    }
    records_.Add({note.key, note.start, length - arpeggio, 0, true,
                  ArrangedStep{0, note.start, note.key,
                               count > 0 ? Raised(chord).Keys() : std::vector<int>{}}});
    if (count == 0) return;
    ++chords_;
    if (chord.size == 1) {
      const auto [key, unraised] = Note(chord, 0);
      Arpeggio(key, note.end - arpeggio, arpeggio, unraised);
      return;
    }
    for (std::uint64_t i = 0; i < count && !records_.Full(); ++i) {
      const std::uint64_t start = note.end - arpeggio + i * slot_;
      sounding_.AdvanceTo(start);
      if (const Chord now = sounding_.Now(note.key); now.size > 0) chord = now;
      const auto [key, unraised] = Note(chord, i);
      Arpeggio(key, start, slot_, unraised);
    }
  }

  // While the melody rests the accompaniment plays: a chord as arpeggio
  // notes at a steady rate, a single pitch class as one tone, until the
  // accompaniment changes.
  void Rest(std::uint64_t from, std::uint64_t to) {
    std::uint64_t at = from;
    while (at < to && !records_.Full()) {
      sounding_.AdvanceTo(at);
      const Chord chord = sounding_.Now();
      const std::uint64_t next = std::min(sounding_.NextChange(), to);
      if (chord.size == 0) {
        records_.Add({-1, at, next - at, 0, false, std::nullopt});
        at = next;
        continue;
      }
      std::optional<ArrangedStep> step;
      if (!(chord == runChord_)) {
        runChord_ = chord;
        ++runs_;
        runNotes_ = 0;
      }
      // An arpeggio note only where a whole one fits: the rest's end
      // shorter than that is one tone.
      const bool arpeggio = thinning_.arpeggio && chord.size > 1 && to - at >= slot_ &&
                            runs_ % thinning_.everyNth == 0 && runNotes_ < thinning_.perChord;
      if (runNotes_ == 0) {
        step = ArrangedStep{0, at, std::nullopt, arpeggio ? Raised(chord).Keys() : chord.Keys()};
        if (arpeggio) ++chords_;
      }
      if (!arpeggio) {
        // One tone: the pitch class alone, or the chord's top when its
        // arpeggio is given up.
        // No tone sounds shorter than the shortest: it is raised for that.
        int key = chord.keys[static_cast<std::size_t>(chord.size - 1)];
        const int lowest = LowestKeyFor(std::max(next - at, shortest_), unitSeconds_);
        while (key < lowest && key + 12 <= kHighestKey) key += 12;
        if (step) step->chord = {key};
        records_.Add({key, at, next - at, 0, false, std::move(step)});
        runNotes_ = std::max<std::size_t>(runNotes_, 1);
        at = next;
        continue;
      }
      const auto [key, unraised] = Note(chord, runNotes_++);
      Arpeggio(key, at, slot_, unraised, std::move(step));
      at += slot_;
    }
  }

  const Lines& lines_;
  Thinning thinning_;
  std::uint64_t slot_;
  double unitSeconds_;
  std::uint64_t shortest_;
  int lowestArpeggio_;
  Sounding sounding_;
  Records records_;
  Chord runChord_;
  std::size_t runs_ = 0;
  std::size_t runNotes_ = 0;
  int chords_ = 0;
  int arpeggioNotes_ = 0;
  int raisedKeys_ = 0;
};

int IntoRange(int key, int& moves) {
  const int given = key;
  while (key < kLowestKey) key += 12;
  while (key > kHighestKey) key -= 12;
  if (key != given) ++moves;
  return key;
}

// The melody voice's notes as one line: of notes struck together the
// highest is the melody and the others join the accompaniment, and a note
// still sounding when the next begins ends there.
void MakeMelodyLine(std::vector<GridNote>& melody, std::vector<GridNote>& accompaniment) {
  std::sort(melody.begin(), melody.end(), [](const GridNote& a, const GridNote& b) {
    return a.start != b.start ? a.start < b.start : a.key > b.key;
  });
  std::vector<GridNote> line;
  for (const GridNote& note : melody) {
    if (!line.empty() && line.back().start == note.start) {
      accompaniment.push_back(note);
      continue;
    }
    if (!line.empty() && line.back().end > note.start) line.back().end = note.start;
    line.push_back(note);
  }
  melody = std::move(line);
}

// The ways to fit a song, from the whole arpeggio to none: fewer notes a
// chord first, then fewer chords.
std::vector<Thinning> Ladder(int arpeggioUnits) {
  std::vector<Thinning> ladder;
  if (arpeggioUnits > 0) {
    ladder.push_back({});
    for (const std::size_t most : {8, 4, 3, 2, 1}) ladder.push_back({most, 1, true});
    for (const std::size_t nth : {2, 3, 4, 8, 16, 64}) ladder.push_back({1, nth, true});
  }
  ladder.push_back({0, 1, false});
  return ladder;
}

std::string GivenUp(const Thinning& thinning, std::size_t most) {
  const std::string why = Format(
      ": with all of them the song takes more than %zu notes, and a "
      "song holds at most %zu",
      most, most);
  if (!thinning.arpeggio) return "the chords are played as their melody alone" + why;
  if (thinning.everyNth == 1) {
    return Format("the arpeggios are thinned to at most %zu note%s a chord", thinning.perChord,
                  thinning.perChord == 1 ? "" : "s") +
           why;
  }
  return Format("the arpeggios are thinned to one note on one chord in %zu", thinning.everyNth) +
         why;
}

// Whether a track's name says it holds the melody: one of the words for
// it begins a word of the name, in any case ("Vocal Melody", "LEAD",
// "Solo Violin", "Melodie").
bool NamedAsMelody(std::string_view name) {
  static constexpr std::string_view kWords[] = {"lead", "melod", "vocal", "voice",
                                                "vox",  "solo",  "tune",  "sing"};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string_view word : kWords) {
    for (std::size_t at = lower.find(word); at != std::string::npos;
         at = lower.find(word, at + 1)) {
      if (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]))) return true;
    }
  }
  return false;
}

// What makes a voice sound like the tune, each from 0 to 1: mostly one
// note at a time, present through most of the song, high among the others.
struct VoiceShape {
  int notes = 0;
  int alone = 0;        // notes struck while no other of the voice sounds
  double sounding = 0;  // seconds in which a note of the voice sounds
  double lastEnd = -1;
  double keys = 0;  // the keys added up
};

}  // namespace

MelodyChoice ChooseMelody(std::span<const TimedNote> notes, std::span<const Voice> voices,
                          const MelodyRequest& request) {
  std::vector<VoiceShape> shapes(voices.size());
  std::vector<std::uint32_t> byStart(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) byStart[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(byStart.begin(), byStart.end(), [&](std::uint32_t a, std::uint32_t b) {
    return notes[a].start < notes[b].start;
  });
  // Notes struck this close together are one chord, not a line.
  constexpr double kTogether = 0.03;
  std::optional<double> first;
  double last = 0;
  for (const std::uint32_t i : byStart) {
    const TimedNote& note = notes[i];
    if (note.end <= note.start || note.voice < 0 ||
        static_cast<std::size_t>(note.voice) >= voices.size()) {
      continue;
    }
    VoiceShape& shape = shapes[static_cast<std::size_t>(note.voice)];
    if (!first) first = note.start;
    ++shape.notes;
    shape.keys += note.key;
    if (note.start >= shape.lastEnd - kTogether) ++shape.alone;
    shape.sounding += std::max(0.0, note.end - std::max(note.start, shape.lastEnd));
    shape.lastEnd = std::max(shape.lastEnd, note.end);
    last = std::max(last, note.end);
  }
  const auto withNotes = [&](std::size_t voice) { return shapes[voice].notes > 0; };
  MelodyChoice choice;
  if (request.track || request.channel) {
    choice.why = MelodyChoice::Why::kAsked;
    for (std::size_t voice = 0; voice < voices.size(); ++voice) {
      if (withNotes(voice) && voices[voice].track == request.track.value_or(voices[voice].track) &&
          voices[voice].channel == request.channel.value_or(voices[voice].channel)) {
        choice.voice = static_cast<int>(voice);
        break;
      }
    }
    return choice;
  }
  std::vector<std::size_t> pool;
  for (std::size_t voice = 0; voice < voices.size(); ++voice) {
    if (withNotes(voice) && NamedAsMelody(voices[voice].name)) pool.push_back(voice);
  }
  choice.why = pool.empty() ? MelodyChoice::Why::kScored : MelodyChoice::Why::kNamed;
  if (pool.empty()) {
    for (std::size_t voice = 0; voice < voices.size(); ++voice) {
      if (withNotes(voice)) pool.push_back(voice);
    }
  }
  if (pool.size() == 1 && choice.why == MelodyChoice::Why::kScored) {
    choice.why = MelodyChoice::Why::kOnly;
  }
  double lowest = 1e9, highest = -1e9;
  for (const std::size_t voice : pool) {
    const double mean = shapes[voice].keys / shapes[voice].notes;
    lowest = std::min(lowest, mean);
    highest = std::max(highest, mean);
  }
  double best = -1;
  for (const std::size_t voice : pool) {
    const VoiceShape& shape = shapes[voice];
    const double mean = shape.keys / shape.notes;
    const double height = highest > lowest ? (mean - lowest) / (highest - lowest) : 1;
    const double presence = last > *first ? shape.sounding / (last - *first) : 1;
    // Presence counts most: a high solo of a few bars is not the tune.
    const double score = static_cast<double>(shape.alone) / shape.notes + 1.5 * presence + height;
    if (score > best) {
      best = score;
      choice.voice = static_cast<int>(voice);
    }
  }
  return choice;
}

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
    return static_cast<std::uint32_t>(
        std::llround(std::min((seconds - first) / options.unitSeconds, mostUnits)));
  };
  int octaveMoves = 0, shortNotes = 0, cutNotes = 0;
  Lines lines;
  const double whole = songEnd > first ? (songEnd - first) / options.unitSeconds : 0;
  const auto melodyNotes = static_cast<std::size_t>(
      std::count_if(notes.begin(), notes.end(),
                    [&](const TimedNote& note) { return note.voice == options.melodyVoice; }));
  lines.melody.reserve(melodyNotes);
  lines.accompaniment.reserve(notes.size() - melodyNotes);
  lines.end = songEnd > first ? grid(songEnd) : 0;
  for (const TimedNote& note : notes) {
    if (note.end <= note.start) continue;  // heard as nothing
    const GridNote placed{grid(note.start), grid(note.end),
                          static_cast<std::int16_t>(IntoRange(note.key, octaveMoves))};
    if (placed.start == static_cast<std::uint32_t>(mostUnits)) {
      ++cutNotes;
      continue;
    }
    if (placed.end == placed.start) {
      ++shortNotes;
      continue;
    }
    (note.voice == options.melodyVoice ? lines.melody : lines.accompaniment).push_back(placed);
    lines.end = std::max<std::uint64_t>(lines.end, placed.end);
  }
  MakeMelodyLine(lines.melody, lines.accompaniment);
  std::stable_sort(lines.accompaniment.begin(), lines.accompaniment.end(),
                   [](const GridNote& a, const GridNote& b) { return a.start < b.start; });

  std::vector<std::string> fitting;
  const std::vector<Thinning> ladder = Ladder(options.arpeggioUnits);
  Arrangement arrangement = Renderer(lines, options, ladder[0]).Run();
  const auto fits = [&](const Arrangement& a) { return a.records.size() <= options.mostRecords; };
  // Without an arpeggio note in it, thinning gives nothing up. Each step
  // of thinning only takes notes away, so when the song without any
  // arpeggio does not fit either, none of the steps between is tried.
  if (!fits(arrangement) && arrangement.arpeggioNotes > 0) {
    Arrangement alone = Renderer(lines, options, ladder.back()).Run();
    for (std::size_t i = 1; fits(alone) && i + 1 < ladder.size() && !fits(arrangement); ++i) {
      arrangement = Renderer(lines, options, ladder[i]).Run();
      if (fits(arrangement)) fitting.push_back(GivenUp(ladder[i], options.mostRecords));
    }
    if (!fits(arrangement)) {
      arrangement = std::move(alone);
      fitting.push_back(GivenUp(ladder.back(), options.mostRecords));
    }
  }
  std::uint64_t units = 0;
  if (arrangement.records.size() > options.mostRecords) {
    arrangement.records.resize(options.mostRecords);
    std::erase_if(arrangement.steps, [&](const ArrangedStep& step) {
      return step.firstRecord >= options.mostRecords;
    });
  }
  for (const NoteRecord& record : arrangement.records) units += record.duration + record.pause;
  if (units + 1 < static_cast<std::uint64_t>(std::llround(whole))) {
    for (const auto* line : {&lines.melody, &lines.accompaniment}) {
      cutNotes += static_cast<int>(std::count_if(
          line->begin(), line->end(), [&](const GridNote& note) { return note.start >= units; }));
    }
    fitting.push_back(
        Format("the song is cut after %.1f s of %.1f s: a song holds at most %zu "
               "notes",
               static_cast<double>(units) * options.unitSeconds, whole * options.unitSeconds,
               options.mostRecords));
  }
  arrangement.units = units;
  arrangement.fitting = std::move(fitting);
  arrangement.melodyNotes = static_cast<int>(lines.melody.size());
  arrangement.octaveMoves = octaveMoves;
  arrangement.shortNotes = shortNotes;
  arrangement.cutNotes = cutNotes;
  return arrangement;
}

}  // namespace tuneplay::tool
