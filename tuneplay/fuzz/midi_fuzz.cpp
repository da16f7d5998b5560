// Any bytes as a MIDI file: the reader answers with notes or with an error
// inside the file, and whatever it reads imports, with options drawn from
// the bytes, to a source that reads back within every limit of a song
// block and, where the song fits, lasts as long as the file within a unit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/fuzz_target.h"
#include "core/song_block.h"
#include "tool/midi_arrangement.h"
#include "tool/midi_file.h"
#include "tool/midi_import.h"
#include "tool/song_source.h"

namespace {

void CheckSong(const tuneplay::tool::MidiSong& song, std::size_t size) {
  using tuneplay::tool::MidiNote;
  if (song.error) {
    FUZZ_REQUIRE(song.error->offset <= size, "an error lies inside the file");
    FUZZ_REQUIRE(!song.error->message.empty(), "an error says what is wrong");
    FUZZ_REQUIRE(song.notes.empty(), "an error gives no notes");
    return;
  }
  FUZZ_REQUIRE(std::isfinite(song.length) && song.length >= 0, "the length is a time");
  for (const MidiNote& note : song.notes) {
    FUZZ_REQUIRE(note.start >= 0 && note.start <= note.end && note.end <= song.length,
                 "a note lies inside the song");
    FUZZ_REQUIRE(note.key >= 0 && note.key <= 127, "a key is a MIDI key");
    FUZZ_REQUIRE(note.channel >= 1 && note.channel <= 16, "a channel is 1 to 16");
    FUZZ_REQUIRE(note.track >= 1, "tracks count from 1");
  }
}

// Options drawn from a hash of the bytes, so that the file stays as it is.
tuneplay::tool::ImportOptions OptionsOf(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211u;
  const auto take = [&](std::uint64_t range) {
    const std::uint64_t value = hash % range;
    hash = hash / range * 6364136223846793005u + 1442695040888963407u;
    return static_cast<int>(value);
  };
  tuneplay::tool::ImportOptions options;
  if (take(2) == 0) return options;  // half the runs with the defaults
  options.shortestUnits = 5 + take(96);
  options.arpeggioUnits =
      take(4) == 0 ? 0 : options.shortestUnits + take(251 - options.shortestUnits);
  options.transpose = take(97) - 48;
  options.tempoFactor = 0.1 + take(100) / 10.0;
  if (const int melody = take(4); melody == 1) options.melody.track = 1 + take(4);
  if (const int melody = take(4); melody == 1) options.melody.channel = 1 + take(16);
  if (take(2) == 0) options.startSeconds = take(20) / 4.0;
  if (take(2) == 0) options.endSeconds = options.startSeconds + 0.25 + take(40) / 4.0;
  return options;
}

// The file's length as the arrangement plays it: from the first note taken
// (times count from there) to the end of the part taken.
double ExpectedSeconds(const tuneplay::tool::MidiSong& song,
                       const tuneplay::tool::ImportOptions& options) {
  const double to = std::min(options.endSeconds.value_or(song.length), song.length);
  double first = to;
  for (const tuneplay::tool::MidiNote& note : song.notes) {
    if (note.channel == tuneplay::tool::kDrumChannel) continue;
    const double start = std::max(note.start, options.startSeconds);
    if (std::min(note.end, to) > start) first = std::min(first, start);
  }
  return (to - first) / options.tempoFactor;
}

void CheckImport(const tuneplay::tool::MidiSong& song, std::span<const std::uint8_t> bytes) {
  const tuneplay::tool::ImportOptions options = OptionsOf(bytes);
  const tuneplay::tool::ImportedSong imported =
      tuneplay::tool::ImportMidiSong(song, "fuzz.mid", options);
  if (!imported.error.empty()) {
    FUZZ_REQUIRE(imported.source.empty(), "a failed import writes no source");
    return;
  }
  const tuneplay::tool::ParsedSong parsed = tuneplay::tool::ParseSongSource(imported.source);
  FUZZ_REQUIRE(!parsed.error, "the written source reads back");
  FUZZ_REQUIRE(!tuneplay::tool::CheckBlock(parsed.block), "the block keeps its limits");
  const tuneplay::SongView view(parsed.block);
  const std::size_t start = tuneplay::FindNoteStart(view);
  std::uint64_t units = 0;
  for (std::size_t i = 0; i < view.NoteCount(); ++i) {
    const tuneplay::NoteRecord record = view.NoteAt(start + i * tuneplay::kNoteRecordSize);
    FUZZ_REQUIRE(record.duration <= tuneplay::tool::kLongestUnits,
                 "a duration is within the longest");
    FUZZ_REQUIRE(record.pause <= tuneplay::tool::kLongestUnits, "a pause is within the longest");
    units += record.duration + record.pause;
  }
  bool cut = false;
  for (const std::string& line : imported.report) cut |= line.find(" is cut ") != std::string::npos;
  if (!cut && options.channels.empty() && options.tracks.empty()) {
    const double expected = ExpectedSeconds(song, options) / tuneplay::kDelayUnitSeconds;
    FUZZ_REQUIRE(std::abs(static_cast<double>(units) - expected) <= 1,
                 "a song that fits lasts as long as the file, within a unit");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tuneplay::tool::MidiSong song = tuneplay::tool::ReadMidiFile(std::span(data, size));
  CheckSong(song, size);
  if (!song.error) CheckImport(song, std::span(data, size));
  return 0;
}
