// Any bytes as a MIDI file: the reader answers with notes or with an error
// inside the file, and whatever it reads imports to a source that reads back
// within every limit of a song block.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/song_block.h"
#include "tool/midi_arrangement.h"
#include "tool/midi_file.h"
#include "tool/midi_import.h"
#include "tool/song_source.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

void CheckSong(const tuneplay::tool::MidiSong& song, std::size_t size) {
  using tuneplay::tool::MidiNote;
  if (song.error) {
    Require(song.error->offset <= size);
    Require(!song.error->message.empty());
    Require(song.notes.empty());
    return;
  }
  Require(std::isfinite(song.length) && song.length >= 0);
  for (const MidiNote& note : song.notes) {
    Require(note.start >= 0 && note.start <= note.end && note.end <= song.length);
    Require(note.key >= 0 && note.key <= 127);
    Require(note.channel >= 1 && note.channel <= 16);
    Require(note.track >= 1);
  }
}

void CheckImport(const tuneplay::tool::MidiSong& song) {
  const tuneplay::tool::ImportedSong imported =
      tuneplay::tool::ImportMidiSong(song, "fuzz.mid", {});
  if (!imported.error.empty()) {
    Require(imported.source.empty());
    return;
  }
  const tuneplay::tool::ParsedSong parsed = tuneplay::tool::ParseSongSource(imported.source);
  Require(!parsed.error);
  Require(!tuneplay::tool::CheckBlock(parsed.block));
  const tuneplay::SongView view(parsed.block);
  const std::size_t start = tuneplay::FindNoteStart(view);
  for (std::size_t i = 0; i < view.NoteCount(); ++i) {
    const tuneplay::NoteRecord record = view.NoteAt(start + i * tuneplay::kNoteRecordSize);
    Require(record.duration <= tuneplay::tool::kLongestUnits);
    Require(record.pause <= tuneplay::tool::kLongestUnits);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tuneplay::tool::MidiSong song = tuneplay::tool::ReadMidiFile(std::span(data, size));
  CheckSong(song, size);
  if (!song.error) CheckImport(song);
  return 0;
}
