/*
 * Turns the arguments of an import into options and two paths, then takes the MIDI file through
 * reading, parsing and arranging to a written song source. Each option is checked alone as it is
 * met, and the rules between options wait until all are known, since they may come in any order.
 * The first problem ends the work at either stage. Output is written only after the whole
 * conversion has succeeded.
 */
#include "tool/import_command.h"

#include <charconv>
#include <cstdio>

#include "common/cp437.h"
#include "host/file_bytes.h"
#include "host/output_file.h"
#include "tool/midi_file.h"
#include "tool/song_source.h"
#include "tool/text_format.h"

namespace tuneplay::tool {
namespace {

// An arpeggio note much longer is no longer heard as part of a chord.
constexpr int kMostArpeggioUnits = 250;

// The number must fill the whole text: "12x", an empty text, a leading space or a plus sign all
// fail, as does a value too large for an int.
std::optional<int> WholeNumber(std::string_view text, int least, int most) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  if (problem != std::errc() || stop != end || value < least || value > most) return std::nullopt;
  return value;
}

// Keeps order and duplicates. An empty item fails in WholeNumber, so "1,,2" and "1,2," are
// refused, the latter because an empty item is still read after its last comma.
std::optional<std::vector<int>> NumberList(std::string_view text, int least, int most) {
  std::vector<int> values;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    // With no comma left the length is huge, and substr cuts it to the rest of the text.
    const auto value = WholeNumber(text.substr(at, comma - at), least, most);
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) return values;
    at = comma + 1;
  }
}

std::optional<double> Factor(const std::string& text, double least, double most) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  // The range test is written as a negation so that "nan", which from_chars accepts, fails it too.
  if (problem != std::errc() || stop != end || !(value >= least && value <= most)) {
    return std::nullopt;
  }
  return value;
}

// A title as --title gives it, with its escapes as in a source: \xHH is the
// code page 437 glyph of byte HH, \\ and \" the character. No value when
// a backslash starts no escape.
std::optional<std::string> TitleOfOption(std::string_view text) {
  std::string title;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '\\') {
      title += text[at++];
      continue;
    }
    // Nothing else here moves the position past an escape, so the loop relies on ReadEscape to
    // advance it.
    const auto byte = ReadEscape(text, at);
    if (!byte) return std::nullopt;
    cp437::AppendUtf8(title, *byte);
  }
  return title;
}

// Sets one option from its value; false when the value is not one it takes.
bool SetOption(const std::string& name, const std::string& value, ImportOptions& options) {
  // Both helpers write the field only on success, so a refused value leaves the earlier setting. A
  // repeated option replaces the value before it.
  auto setNumber = [&](int& field, int least, int most) {
    const auto number = WholeNumber(value, least, most);
    if (number) field = *number;
    return number.has_value();
  };
  auto setList = [&](std::vector<int>& field, int least, int most) {
    const auto list = NumberList(value, least, most);
    if (list) field = *list;
    return list.has_value();
  };
  if (name == "--channels") return setList(options.channels, 1, 16);
  if (name == "--tracks") return setList(options.tracks, 1, 65535);
  if (name == "--transpose") return setNumber(options.transpose, -48, 48);
  if (name == "--arpeggio") return setNumber(options.arpeggioUnits, 0, kMostArpeggioUnits);
  if (name == "--shortest") return setNumber(options.shortestUnits, 5, 100);
  if (name == "--melody") {
    // "c3" is channel 3 and "3" is track 3; setting one leaves the other as it was.
    const bool channel = value.starts_with("c");
    const auto number = WholeNumber(channel ? value.substr(1) : value, 1, channel ? 16 : 65535);
    if (number) (channel ? options.melody.channel : options.melody.track) = *number;
    return number.has_value();
  }
  if (name == "--start" || name == "--end") {
    const auto seconds = Factor(value, 0, 1e6);
    if (seconds) {
      if (name == "--start") options.startSeconds = *seconds;
      if (name == "--end") options.endSeconds = *seconds;
    }
    return seconds.has_value();
  }
  if (name == "--show-text") return setNumber(options.showText, 0, 255);
  if (name == "--key-abort") return setNumber(options.keyAbort, 0, 255);
  if (name == "--repeat") return setNumber(options.repeat, 0, 255);
  if (name == "--repeat-count") return setNumber(options.repeatCount, 0, 255);
  if (name == "--tempo") {
    const auto factor = Factor(value, 0.1, 10);
    if (factor) options.tempoFactor = *factor;
    return factor.has_value();
  }
  // Any name not matched above ends up here as a title, so callers must pass the name through
  // KnownOption first. Titles add up where other options replace.
  const auto title = TitleOfOption(value);  // --title, the one name left
  if (title) options.titles.push_back(*title);
  return title.has_value();
}

// Must agree with the branches of SetOption: a name added only here would be stored as a title,
// and one added only there would be refused as unknown.
constexpr const char* kOptionNames[] = {"--channels", "--tracks",      "--transpose", "--tempo",
                                        "--arpeggio", "--melody",      "--shortest",  "--start",
                                        "--end",      "--title",       "--show-text", "--key-abort",
                                        "--repeat",   "--repeat-count"};

bool KnownOption(const std::string& name) {
  for (const char* known : kOptionNames) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

ParsedImportArguments ParseImportArguments(const std::vector<std::string>& args) {
  ParsedImportArguments parsed;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A single dash does not make an option, so "-" and "-x" count as paths.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      paths.push_back(arg);
      continue;
    }
    if (!KnownOption(arg)) {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
    if (i + 1 == args.size()) {
      parsed.error = arg + " needs a value";
      return parsed;
    }
    // The value is taken whatever it looks like, which lets "--transpose -5" work; the increment
    // keeps it from being read again as a path or option.
    const std::string& value = args[++i];
    if (!SetOption(arg, value, parsed.arguments.options)) {
      parsed.error = "\"" + value + "\" is no value for " + arg;
      if (arg == "--title") *parsed.error += std::string(": ") + kEscapeAdvice;
      return parsed;
    }
  }
  const ImportOptions& options = parsed.arguments.options;
  // Zero turns the arpeggio off and is exempt. With the usage text's default of 22, "--shortest
  // 30" alone is refused, because 22 is below 30.
  if (options.arpeggioUnits > 0 && options.arpeggioUnits < options.shortestUnits) {
    parsed.error = Format(
        "an arpeggio note of %d units would be shorter than the shortest tone, "
        "%d units: choose --arpeggio 0 or %d to %d",
        options.arpeggioUnits, options.shortestUnits, options.shortestUnits, kMostArpeggioUnits);
    return parsed;
  }
  // Without --end there is nothing to compare. Equal times are refused too, as they would leave an
  // empty part.
  if (options.endSeconds && *options.endSeconds <= options.startSeconds) {
    parsed.error = "--end must come after --start";
    return parsed;
  }
  // Checked last, so a bad option is reported ahead of a missing or extra path.
  if (paths.size() != 2) {
    parsed.error = "import takes a MIDI file and a song source";
    return parsed;
  }
  parsed.arguments.midiPath = paths[0];
  parsed.arguments.sourcePath = paths[1];
  return parsed;
}

int RunImport(const std::vector<std::string>& args) {
  const ParsedImportArguments parsed = ParseImportArguments(args);
  if (parsed.error) {
    std::fprintf(stderr, "tunesmith import: %s\n%s", parsed.error->c_str(), kImportUsage);
    return 2;
  }
  const ImportArguments& arguments = parsed.arguments;
  const std::string& midiPath = arguments.midiPath;
  // Returns the exit code as well, so each failing step can report and leave in one statement.
  auto fail = [&](const std::string& where, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), message.c_str());
    return 1;
  };

  // Read with the format's bound, so that a huge file is never read in.
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(midiPath, kMostMidiFileBytes, bytes, why)) return fail(midiPath, why);
  const MidiSong song = ReadMidiFile(bytes);
  if (song.error) {
    return fail(midiPath,
                Format("at byte %zu: %s", song.error->offset, song.error->message.c_str()));
  }
  const ImportedSong imported = ImportMidiSong(song, midiPath, arguments.options);
  if (!imported.error.empty()) return fail(midiPath, imported.error);

  const std::string& sourcePath = arguments.sourcePath;
  // Reached only once the import has succeeded, so an unreadable or unusable MIDI file leaves an
  // existing file at this path untouched.
  if (auto problem = WriteWholeFile(sourcePath, OutputFile::Kind::kData, {imported.source})) {
    return fail(sourcePath, *problem);
  }
  // The report goes to standard output, apart from the errors, and only after the file is written.
  for (const std::string& line : imported.report) {
    std::printf("%s: %s\n", sourcePath.c_str(), line.c_str());
  }
  return 0;
}

}  // namespace tuneplay::tool
