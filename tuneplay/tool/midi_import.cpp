/*
 * Turns the timed notes of a MIDI song into the text of a song source. ImportMidiSong drives the
 * work: notes are filtered and shifted in time, a melody voice is picked, the arrangement is made,
 * and the result is written as header comments, settings, title lines and one line per record. The
 * voice numbers given out while filtering link the notes, the melody choice and the report, so all
 * three must come from the same Taken. A failure on the way leaves a message and an empty source,
 * and the finished text is parsed once more before it is returned.
 */
#include "tool/midi_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "common/cp437.h"
#include "tool/midi_arrangement.h"
#include "tool/pitch.h"
#include "tool/song_source.h"
#include "tool/text_format.h"

namespace tuneplay::tool {
namespace {

constexpr int kScreenColumns = 80;
// The frame and a space each side of the text.
constexpr int kBoxMargin = 4;
// 76 characters. PrintableTitle cuts to this width, while ImportMidiSong refuses a longer title
// line.
constexpr int kWidestTitle = kScreenColumns - kBoxMargin;

// Characters of UTF-8 text: every byte but the continuation bytes.
int Characters(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have 10 as their top bits, so "═", three bytes long, counts as one
    // character.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The backslash is escaped as well as the quote, since it is the escape sign itself.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool Chosen(const std::vector<int>& chosen, int value) {
  return std::find(chosen.begin(), chosen.end(), value) != chosen.end();
}

// A name the file gives that names nothing: what sequencers write into
// every track they make.
bool PlaceholderName(std::string_view name) {
  // Digits and spaces are dropped and letters lowered before comparing: "Track 12" becomes
  // "track", and a name of digits alone becomes empty, which counts as a placeholder too.
  std::string lower;
  for (const char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != ' ') {
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return lower.empty() || lower == "track" || lower == "untitled" || lower == "sequence" ||
         lower == "new track";
}

// The notes taken, each of the voice of its track and channel, within the
// part of the file asked for (a note across either edge is cut there).
struct Taken {
  std::vector<TimedNote> notes;
  std::vector<Voice> voices;
  double end = 0;
};

Taken ChosenNotes(const MidiSong& song, const ImportOptions& options) {
  Taken chosen;
  std::map<std::pair<int, int>, int> voiceOf;
  const double from = options.startSeconds;
  // An end past the song's length is brought back to it; no end means the rest of the song.
  const double to = std::min(options.endSeconds.value_or(song.length), song.length);
  chosen.notes.reserve(song.notes.size());
  for (const MidiNote& note : song.notes) {
    // The drum channel is left out only while no channels are listed; listing 10 takes it.
    const bool channel = options.channels.empty() ? note.channel != kDrumChannel
                                                  : Chosen(options.channels, note.channel);
    if (!channel || (!options.tracks.empty() && !Chosen(options.tracks, note.track))) continue;
    const double start = std::max(note.start, from), end = std::min(note.end, to);
    // Drops notes wholly outside the part and those of no length. This comes before the voice is
    // made, so every voice has at least one note.
    if (end <= start) continue;
    // Voices are numbered in the order their first taken note appears. The number offered is the
    // size before the push below, so for a new pair it is the index of the voice pushed.
    auto [place, added] =
        voiceOf.try_emplace({note.track, note.channel}, static_cast<int>(chosen.voices.size()));
    if (added) {
      // A name that several tracks share (the song's title, as some
      // programs write into every track) names none of them.
      const auto index = static_cast<std::size_t>(note.track - 1);
      const std::string name = index < song.trackNames.size() ? song.trackNames[index] : "";
      const bool shared = std::count(song.trackNames.begin(), song.trackNames.end(), name) > 1;
      chosen.voices.push_back({note.track, note.channel, shared ? "" : name});
    }
    // Times count from the start of the part and shrink as the tempo factor grows: with a start of
    // 10 s and a factor of 2, a note from 12 to 13 s becomes 1.0 to 1.5 s.
    chosen.notes.push_back({(start - from) / options.tempoFactor,
                            (end - from) / options.tempoFactor, note.key + options.transpose,
                            place->second});
  }
  // A start beyond the end gives 0 instead of a negative length.
  chosen.end = std::max(0.0, to - from) / options.tempoFactor;
  return chosen;
}

// Note names by divisor, each looked up once: a song may hold 65,535 notes.
class NoteNames {
 public:
  // A divisor that matches no named pitch is written as its number. The reference stays valid
  // while later names are added, since a map does not move its entries.
  const std::string& Of(std::uint16_t divisor) {
    auto [place, added] = names_.try_emplace(divisor);
    if (added) place->second = NoteNameOfDivisor(divisor).value_or(std::to_string(divisor));
    return place->second;
  }

 private:
  std::map<std::uint16_t, std::string> names_;
};

// "1 note", "2 notes".
std::string Count(std::size_t count, const char* thing) {
  return Format("%zu %s%s", count, thing, count == 1 ? "" : "s");
}

std::string VoiceName(const Voice& voice) {
  std::string out = Format("track %d, channel %d", voice.track, voice.channel);
  // A name of nothing but spaces or control characters comes back empty and is left out with its
  // brackets.
  if (const std::string name = PrintableTitle(voice.name); !name.empty()) {
    out += " (" + name + ")";
  }
  return out;
}

std::string WhyMelody(MelodyChoice::Why why) {
  switch (why) {
    case MelodyChoice::Why::kOnly:
      return "the only voice";
    case MelodyChoice::Why::kAsked:
      return "as asked";
    case MelodyChoice::Why::kNamed:
      return "named as the melody";
    case MelodyChoice::Why::kScored:
      break;
  }
  return "the voice most like a melody: mostly one note at a time, high, heard through the song";
}

// Needs a melody voice of 0 or more, as it serves as an index; ImportMidiSong returns earlier when
// notes were taken but no melody voice was found.
std::vector<std::string> Summary(const Arrangement& arrangement, const Taken& chosen,
                                 const MelodyChoice& melody, const ImportOptions& options) {
  std::vector<std::string> lines = {
      Count(arrangement.records.size(), "note") +
      Format(", %llu units (%.1f s), ", static_cast<unsigned long long>(arrangement.units),
             static_cast<double>(arrangement.units) * kDelayUnitSeconds) +
      Count(arrangement.steps.size(), "step")};
  lines.push_back(
      "the melody: " + VoiceName(chosen.voices[static_cast<std::size_t>(melody.voice)]) + ", " +
      WhyMelody(melody.why) +
      Format("; %d of its %d notes heard at their onset", arrangement.melodyHeard,
             arrangement.melodyNotes));
  // The melody is itself one of the voices, hence one less in the count.
  if (chosen.voices.size() > 1) {
    lines.push_back("the accompaniment: " + Count(chosen.voices.size() - 1, "other voice"));
  }
  if (arrangement.chords > 0) {
    lines.push_back(Count(static_cast<std::size_t>(arrangement.chords), "chord") +
                    " heard as arpeggios: " +
                    Count(static_cast<std::size_t>(arrangement.arpeggioNotes), "note") +
                    Format(" of %d units", options.arpeggioUnits));
  }
  // Said only where arpeggios could have been expected: there is accompaniment, they were not
  // switched off with 0 units, and no fitting line follows in the report.
  if (arrangement.chords == 0 && arrangement.accompanied && options.arpeggioUnits > 0 &&
      arrangement.fitting.empty()) {
    lines.push_back(
        Format("no chord is heard as an arpeggio: no note leaves room for one of "
               "%d units",
               options.arpeggioUnits));
  }
  if (arrangement.raisedKeys > 0) {
    lines.push_back(Count(static_cast<std::size_t>(arrangement.raisedKeys), "arpeggio note") +
                    " raised by octaves to last 3 cycles of their pitch");
  }
  if (arrangement.octaveMoves > 0) {
    lines.push_back(Count(static_cast<std::size_t>(arrangement.octaveMoves), "note") +
                    " moved by octaves into D0 to B9");
  }
  if (arrangement.shortNotes > 0) {
    lines.push_back(Count(static_cast<std::size_t>(arrangement.shortNotes), "note") +
                    " shorter than half a unit left out");
  }
  lines.insert(lines.end(), arrangement.fitting.begin(), arrangement.fitting.end());
  if (arrangement.cutNotes > 0) {
    lines.push_back(Count(static_cast<std::size_t>(arrangement.cutNotes), "note") +
                    " after the cut left out");
  }
  return lines;
}

}  // namespace

std::vector<std::string> TitleBox(const std::vector<std::string>& lines) {
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, Characters(line));
  // With a widest line of 11, 80 - 11 - 4 leaves 65 columns: 32 go left and 33 right, which fills
  // the row. No line may exceed 76 characters, or a width turns negative; ImportMidiSong checks
  // this first.
  const int left = (kScreenColumns - widest - kBoxMargin) / 2;
  const int right = kScreenColumns - widest - kBoxMargin - left;
  const std::string before(static_cast<std::size_t>(left), ' ');
  const std::string after(static_cast<std::size_t>(right), ' ');
  // Two more than the text, for the space on each side of it.
  const std::string bar = Repeat("═", widest + 2);
  std::vector<std::string> box = {before + "╔" + bar + "╗" + after};
  for (const std::string& line : lines) {
    // An odd spare column goes to the right of the line.
    const int space = widest - Characters(line);
    box.push_back(before + "║ " + std::string(static_cast<std::size_t>(space / 2), ' ') + line +
                  std::string(static_cast<std::size_t>(space - space / 2), ' ') + " ║" + after);
  }
  box.push_back(before + "╚" + bar + "╝" + after);
  return box;
}

std::string PrintableTitle(std::string_view text) {
  // The whole text is tested before any of it is converted: one invalid sequence makes all of it
  // Latin-1, so the encoding cannot change halfway.
  std::size_t check = 0;
  bool utf8 = true;
  while (utf8 && check < text.size()) utf8 = NextCodePoint(text, check).has_value();
  std::string out;
  int characters = 0;
  // The cut comes before the trim, so leading spaces use up some of the 76 characters, while a
  // dropped "$" uses none.
  for (std::size_t at = 0; at < text.size() && characters < kWidestTitle;) {
    char32_t c = utf8 ? *NextCodePoint(text, at) : static_cast<unsigned char>(text[at++]);
    if (c == '$') continue;
    // Line breaks become spaces here too, which keeps a file name inside the one-line comment at
    // the head of the source.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
    cp437::AppendCodePointUtf8(out, cp437::FromCodePoint(c) ? c : U'?');
    ++characters;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

ImportedSong ImportMidiSong(const MidiSong& song, std::string_view fileName,
                            const ImportOptions& options) {
  ImportedSong imported;
  const Taken chosen = ChosenNotes(song, options);
  const MelodyChoice melody = ChooseMelody(chosen.notes, chosen.voices, options.melody);
  // Applies only when notes were taken; taking none is left to the check for empty records below.
  if (!chosen.notes.empty() && melody.voice < 0) {
    imported.error = "no notes on the melody track or channel asked for";
    return imported;
  }
  const Arrangement arrangement = Arrange(chosen.notes, chosen.end,
                                          {.arpeggioUnits = options.arpeggioUnits,
                                           .shortestUnits = options.shortestUnits,
                                           .melodyVoice = melody.voice});
  if (arrangement.records.empty()) {
    imported.error = "no notes to import on the chosen channels and tracks";
    return imported;
  }
  imported.report = Summary(arrangement, chosen, melody, options);

  // Titles given in the options are used as they stand, without PrintableTitle, so the length
  // check and the final parse have to catch what does not fit.
  std::vector<std::string> titles = options.titles;
  if (titles.empty()) {
    std::string name = PrintableTitle(song.karaokeTitle);
    // The sequence name is the first track's: a later track's name names
    // an instrument or a part, not the song.
    const std::string& sequence = song.trackNames.empty() ? song.name : song.trackNames[0];
    // The karaoke title goes first, then the sequence name, then the file name without its
    // extension. A placeholder is passed over, and so is a name with nothing printable in it.
    if (name.empty() && !PlaceholderName(sequence)) name = PrintableTitle(sequence);
    if (name.empty()) name = PrintableTitle(std::filesystem::path(fileName).stem().string());
    titles.push_back(name);
  }
  for (const std::string& title : titles) {
    // Only a given title can fail here, as PrintableTitle stops at the same width.
    if (Characters(title) > kWidestTitle) {
      imported.error = Format("the title line \"%s\" has %d characters; at most %d fit in the box",
                              title.c_str(), Characters(title), kWidestTitle);
      return imported;
    }
  }

  std::string& out = imported.source;
  out = "; Imported from " + PrintableTitle(std::filesystem::path(fileName).filename().string()) +
        " by tunesmith import:\n";
  for (const std::string& line : imported.report) out += "; " + line + "\n";
  out += "; A comment marks where each step of the song begins.\n\n";
  out += Format("show-text %d\nkey-abort %d\nrepeat %d\nrepeat-count %d\n", options.showText,
                options.keyAbort, options.repeat, options.repeatCount);
  // With any other setting no title lines are written, though their length has been checked.
  if (options.showText == 1) {
    for (const std::string& line : TitleBox(titles)) out += "title " + Quoted(line) + "\n";
  }
  out += "\nnotes\n";
  std::size_t nextStep = 0;
  NoteNames names;
  for (std::size_t i = 0; i < arrangement.records.size(); ++i) {
    const NoteRecord& record = arrangement.records[i];
    out += Format("%s %u %u", names.Of(record.divisor).c_str(), record.duration, record.pause);
    // Steps and records are walked together, at most one step per record. This needs the steps in
    // order of firstRecord with no two alike; a step passed over would also keep every later one
    // from getting its comment.
    if (nextStep < arrangement.steps.size() && arrangement.steps[nextStep].firstRecord == i) {
      const ArrangedStep& step = arrangement.steps[nextStep++];
      // At most one melody key and 12 chord keys: the comment stays short.
      out += Format(" ; %.3f s", static_cast<double>(step.start) * kDelayUnitSeconds);
      // The optional is read unchecked, so each key in a step must have a divisor that fits 16
      // bits.
      if (step.melody) out += ": " + names.Of(*DivisorOfKey(*step.melody));
      if (!step.chord.empty()) out += step.melody ? " over" : ": chord";
      for (const int key : step.chord) out += " " + names.Of(*DivisorOfKey(key));
    }
    out += "\n";
  }
  // The source must read back: only a title the user gave can keep it from it.
  if (const ParsedSong parsed = ParseSongSource(out); parsed.error) {
    imported.error = "the title: " + parsed.error->message;
    // An error comes without a source, but the report stays filled.
    imported.source.clear();
  }
  return imported;
}

}  // namespace tuneplay::tool
