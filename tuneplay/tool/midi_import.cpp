#include "tool/midi_import.h"

#include <algorithm>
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
constexpr int kWidestTitle = kScreenColumns - kBoxMargin;

// Characters of UTF-8 text: every byte but the continuation bytes.
int Characters(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A name from a MIDI file (Latin-1, as the format's text events mostly are)
// as UTF-8 a title line can hold: control bytes and "$" left out, a
// character without a code page 437 glyph shown as "?", cut to the box.
std::string TitleOfName(std::string_view name) {
  std::string out;
  int characters = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '$') continue;
    if (characters == kWidestTitle) break;
    cp437::AppendCodePointUtf8(out, cp437::FromCodePoint(byte) ? char32_t{byte} : U'?');
    ++characters;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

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

std::vector<TimedNote> ChosenNotes(const MidiSong& song, const ImportOptions& options) {
  std::vector<TimedNote> notes;
  for (const MidiNote& note : song.notes) {
    const bool channel = options.channels.empty() ? note.channel != kDrumChannel
                                                  : Chosen(options.channels, note.channel);
    if (!channel || (!options.tracks.empty() && !Chosen(options.tracks, note.track))) continue;
    notes.push_back({note.start / options.tempoFactor, note.end / options.tempoFactor,
                     note.key + options.transpose});
  }
  return notes;
}

// Note names by divisor, each looked up once: a song may hold 65,535 notes.
class NoteNames {
 public:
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

std::vector<std::string> Summary(const Arrangement& arrangement, const ImportOptions& options) {
  std::vector<std::string> lines = {
      Count(arrangement.records.size(), "note") +
      Format(", %llu units (%.1f s), ", static_cast<unsigned long long>(arrangement.units),
             static_cast<double>(arrangement.units) * kDelayUnitSeconds) +
      Count(arrangement.steps.size(), "step")};
  const auto chords = static_cast<std::size_t>(arrangement.chords);
  if (chords > 0) {
    lines.push_back(Count(chords, "chord") +
                    (options.arpeggioUnits > 0 && arrangement.fitting.empty()
                         ? Format(": the highest note, then the others as an arpeggio of "
                                  "%d-unit notes",
                                  options.arpeggioUnits)
                         : std::string(": the highest note alone")));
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
  return lines;
}

}  // namespace

std::vector<std::string> TitleBox(const std::vector<std::string>& lines) {
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, Characters(line));
  const int left = (kScreenColumns - widest - kBoxMargin) / 2;
  const int right = kScreenColumns - widest - kBoxMargin - left;
  const std::string before(static_cast<std::size_t>(left), ' ');
  const std::string after(static_cast<std::size_t>(right), ' ');
  const std::string bar = Repeat("═", widest + 2);
  std::vector<std::string> box = {before + "╔" + bar + "╗" + after};
  for (const std::string& line : lines) {
    const int space = widest - Characters(line);
    box.push_back(before + "║ " + std::string(static_cast<std::size_t>(space / 2), ' ') + line +
                  std::string(static_cast<std::size_t>(space - space / 2), ' ') + " ║" + after);
  }
  box.push_back(before + "╚" + bar + "╝" + after);
  return box;
}

ImportedSong ImportMidiSong(const MidiSong& song, std::string_view fileName,
                            const ImportOptions& options) {
  ImportedSong imported;
  const std::vector<TimedNote> notes = ChosenNotes(song, options);
  const Arrangement arrangement =
      Arrange(notes, song.length / options.tempoFactor, {.arpeggioUnits = options.arpeggioUnits});
  if (arrangement.records.empty()) {
    imported.error = "no notes to import on the chosen channels and tracks";
    return imported;
  }
  imported.report = Summary(arrangement, options);

  std::vector<std::string> titles = options.titles;
  if (titles.empty()) {
    std::string name = TitleOfName(song.name);
    if (name.empty()) name = TitleOfName(std::filesystem::path(fileName).stem().string());
    titles.push_back(name);
  }
  for (const std::string& title : titles) {
    if (Characters(title) > kWidestTitle) {
      imported.error = Format("the title line \"%s\" has %d characters; at most %d fit in the box",
                              title.c_str(), Characters(title), kWidestTitle);
      return imported;
    }
  }

  std::string& out = imported.source;
  out = "; Imported from " + std::filesystem::path(fileName).filename().string() +
        " by tunesmith import:\n";
  for (const std::string& line : imported.report) out += "; " + line + "\n";
  out += "; A comment marks where each step of the song begins.\n\n";
  out += Format("show-text %d\nkey-abort %d\nrepeat %d\nrepeat-count %d\n", options.showText,
                options.keyAbort, options.repeat, options.repeatCount);
  if (options.showText == 1) {
    for (const std::string& line : TitleBox(titles)) out += "title " + Quoted(line) + "\n";
  }
  out += "\nnotes\n";
  std::size_t nextStep = 0;
  NoteNames names;
  for (std::size_t i = 0; i < arrangement.records.size(); ++i) {
    const NoteRecord& record = arrangement.records[i];
    out += Format("%s %u %u", names.Of(record.divisor).c_str(), record.duration, record.pause);
    if (nextStep < arrangement.steps.size() && arrangement.steps[nextStep].firstRecord == i) {
      const ArrangedStep& step = arrangement.steps[nextStep++];
      out += Format(" ; %.3f s", static_cast<double>(step.start) * kDelayUnitSeconds);
      if (step.keys.size() > 1) {
        out += ":";
        for (const int key : step.keys) out += " " + names.Of(*DivisorOfKey(key));
      }
    }
    out += "\n";
  }
  // The source must read back: only a title the user gave can keep it from it.
  if (const ParsedSong parsed = ParseSongSource(out); parsed.error) {
    imported.error = "the title: " + parsed.error->message;
    imported.source.clear();
  }
  return imported;
}

}  // namespace tuneplay::tool
