// tp_arrangement_measure <file.mid> <song source>: how an imported song
// sounds against its MIDI file, as one JSON line. The melody voice is the
// track named as the melody, else the one the import would choose; the
// source's records are laid out in time from the first note on.
//   melody_heard   share of the melody's notes whose record starts at their
//                  onset (within 2 units) at their pitch, of those that last
//                  18 units or more to the next (shorter, they are clicks or
//                  grace notes: "graces" counts them)
//   short          tones shorter than 18 units (a tone: records of one pitch
//                  in a row with no pause between)
//   restruck       share of melody notes of 100 units and more whose pitch
//                  starts again inside them
//   thin           share of the other tones lasting fewer than 3 cycles
//   dropped        share of all notes taken whose pitch class never sounds
//                  while they do
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/song_block.h"
#include "host/file_bytes.h"
#include "tool/midi_arrangement.h"
#include "tool/midi_file.h"
#include "tool/midi_import.h"
#include "tool/pitch.h"
#include "tool/song_source.h"

namespace {

using namespace tuneplay;
using namespace tuneplay::tool;

struct Tone {
  double start;  // units
  double length;
  int key;
};

int KeyOf(std::uint16_t divisor) {
  for (int key = kLowestKey; key <= kHighestKey; ++key) {
    if (DivisorOfKey(key) == divisor) return key;
  }
  return -1;
}

int IntoRange(int key) {
  while (key < kLowestKey) key += 12;
  while (key > kHighestKey) key -= 12;
  return key;
}

std::vector<Tone> TonesOf(const std::vector<std::uint8_t>& block) {
  const SongView view(block);
  const std::size_t first = FindNoteStart(view);
  std::vector<Tone> tones;
  double at = 0;
  bool joined = false;
  for (std::size_t i = 0; i < view.NoteCount(); ++i) {
    const NoteRecord record = view.NoteAt(first + i * kNoteRecordSize);
    const int key = KeyOf(record.divisor);
    if (record.duration > 0) {
      if (joined && !tones.empty() && tones.back().key == key) {
        tones.back().length += record.duration;
      } else {
        tones.push_back({at, static_cast<double>(record.duration), key});
      }
    }
    joined = record.duration > 0 && record.pause == 0;
    at += record.duration + record.pause;
  }
  return tones;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tp_arrangement_measure <file.mid> <song source>\n");
    return 2;
  }
  std::vector<std::uint8_t> bytes, text;
  std::string why;
  if (!ReadFileBytes(argv[1], kMostMidiFileBytes, bytes, why) ||
      !ReadFileBytes(argv[2], kMostSongSourceBytes, text, why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  const MidiSong song = ReadMidiFile(bytes);
  const ParsedSong parsed = ParseSongSource(std::string(text.begin(), text.end()));
  if (song.error || parsed.error) {
    std::fprintf(stderr, "%s: cannot be read\n", song.error ? argv[1] : argv[2]);
    return 1;
  }
  std::vector<TimedNote> notes;
  std::vector<Voice> voices;
  std::map<std::pair<int, int>, int> voiceOf;
  double first = 1e300;
  for (const MidiNote& note : song.notes) {
    if (note.channel == kDrumChannel || note.end <= note.start) continue;
    auto [place, added] =
        voiceOf.try_emplace({note.track, note.channel}, static_cast<int>(voices.size()));
    if (added) {
      // As the import reads names: one that several tracks share names none.
      const auto index = static_cast<std::size_t>(note.track - 1);
      const std::string name = index < song.trackNames.size() ? song.trackNames[index] : "";
      const bool shared = std::count(song.trackNames.begin(), song.trackNames.end(), name) > 1;
      voices.push_back({note.track, note.channel, shared ? "" : name});
    }
    notes.push_back({note.start, note.end, note.key, place->second});
    first = std::min(first, note.start);
  }
  const MelodyChoice melody = ChooseMelody(notes, voices, {});
  if (melody.voice < 0) return 1;
  const auto units = [&](double seconds) { return (seconds - first) / kDelayUnitSeconds; };

  // The melody line: the highest of the melody's notes struck together.
  std::map<double, TimedNote> line;
  for (const TimedNote& note : notes) {
    if (note.voice != melody.voice) continue;
    auto [place, added] = line.try_emplace(note.start, note);
    if (!added && note.key > place->second.key) place->second = note;
  }
  const std::vector<Tone> tones = TonesOf(parsed.block);
  std::vector<bool> melodyTone(tones.size(), false);
  int heard = 0, held = 0, restruck = 0, graces = 0;
  for (auto at = line.begin(); at != line.end(); ++at) {
    const TimedNote& note = at->second;
    const double onset = units(note.start);
    const double end = std::next(at) == line.end()
                           ? units(note.end)
                           : std::min(units(note.end), units(std::next(at)->second.start));
    if (end - onset < 18) {
      ++graces;
      continue;
    }
    const int key = IntoRange(note.key);
    const auto from = std::lower_bound(tones.begin(), tones.end(), onset - 2,
                                       [](const Tone& t, double at) { return t.start < at; });
    bool found = false;
    for (auto t = from; t != tones.end() && t->start <= end; ++t) {
      if (t->key != key) continue;
      if (std::abs(t->start - onset) <= 2) {
        found = true;
        melodyTone[static_cast<std::size_t>(t - tones.begin())] = true;
      } else if (end - onset >= 100 && t->start > onset + 2 && t->start < end - 2) {
        ++restruck;
        break;
      }
    }
    heard += found;
    held += end - onset >= 100;
  }
  int shortTones = 0, others = 0, thin = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    shortTones += tones[i].length < 18;
    if (melodyTone[i]) continue;
    ++others;
    const double hertz = 440 * std::pow(2.0, (tones[i].key - 69) / 12.0);
    thin += tones[i].length * kDelayUnitSeconds * hertz < 3;
  }
  // A note is kept when its pitch class sounds at some time within it.
  int dropped = 0;
  for (const TimedNote& note : notes) {
    const double start = units(note.start), end = units(note.end);
    const auto from = std::lower_bound(tones.begin(), tones.end(), start - 1000,
                                       [](const Tone& t, double at) { return t.start < at; });
    bool sounds = false;
    for (auto t = from; t != tones.end() && t->start < end && !sounds; ++t) {
      sounds = (t->key - note.key) % 12 == 0 && t->start + t->length > start;
    }
    dropped += !sounds;
  }
  std::string name = PrintableTitle(voices[static_cast<std::size_t>(melody.voice)].name);
  std::erase_if(name, [](char c) { return c == '"' || c == '\\'; });
  const auto share = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
  std::printf(
      "{\"melody\": \"%s\", \"named\": %s, \"melody_notes\": %zu, \"graces\": %d, "
      "\"melody_heard\": %.1f, "
      "\"tones\": %zu, \"short\": %d, \"restruck\": %.1f, \"thin\": %.1f, \"dropped\": %.1f}\n",
      name.c_str(), melody.why == MelodyChoice::Why::kNamed ? "true" : "false", line.size(), graces,
      share(heard, static_cast<int>(line.size()) - graces), tones.size(), shortTones,
      share(restruck, held), share(thin, others), share(dropped, static_cast<int>(notes.size())));
  return 0;
}
