// Any bytes as a MIDI file: the reader answers with notes or with an error
// inside the file, and whatever it reads imports to a source that reads back
// within every limit of a song block.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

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

void CheckImport(const tuneplay::tool::MidiSong& song) {
  const tuneplay::tool::ImportedSong imported =
      tuneplay::tool::ImportMidiSong(song, "fuzz.mid", {});
  if (!imported.error.empty()) {
    FUZZ_REQUIRE(imported.source.empty(), "a failed import writes no source");
    return;
  }
  const tuneplay::tool::ParsedSong parsed = tuneplay::tool::ParseSongSource(imported.source);
  FUZZ_REQUIRE(!parsed.error, "the written source reads back");
  FUZZ_REQUIRE(!tuneplay::tool::CheckBlock(parsed.block), "the block keeps its limits");
  const tuneplay::SongView view(parsed.block);
  const std::size_t start = tuneplay::FindNoteStart(view);
  for (std::size_t i = 0; i < view.NoteCount(); ++i) {
    const tuneplay::NoteRecord record = view.NoteAt(start + i * tuneplay::kNoteRecordSize);
    FUZZ_REQUIRE(record.duration <= tuneplay::tool::kLongestUnits,
                 "a duration is within the longest");
    FUZZ_REQUIRE(record.pause <= tuneplay::tool::kLongestUnits, "a pause is within the longest");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tuneplay::tool::MidiSong song = tuneplay::tool::ReadMidiFile(std::span(data, size));
  CheckSong(song, size);
  if (!song.error) CheckImport(song);
  return 0;
}
