#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tool/midi_import.h"

// tunesmith import <file.mid> <song source> [options]
namespace tuneplay::tool {

inline constexpr const char* kImportUsage =
    "       tunesmith import <MIDI file> <song source> [options]\n"
    "         --channels 1,2,...  the MIDI channels to take (default: all but 10, the drums)\n"
    "         --tracks 1,2,...    the tracks to take, counted from 1 (default: all)\n"
    "         --transpose N       semitones up (or down, below 0), -48 to 48\n"
    "         --tempo X           tempo factor, 0.1 to 10 (2: twice as fast)\n"
    "         --melody T|cC       the melody: track T, or channel C (default: a track named\n"
    "                             as the melody, else the voice most like one)\n"
    "         --arpeggio UNITS    arpeggio note length, 0 or the shortest to 250 (default 22;\n"
    "                             0: the melody alone)\n"
    "         --shortest UNITS    no tone shorter, 5 to 100 (default 18)\n"
    "         --start SECONDS  --end SECONDS   the part of the file to take\n"
    "         --title TEXT        a title line in the box (again for more lines;\n"
    "                             default: the song's name, else the file's);\n"
    "                             \\xHH, \\\\ and \\\" as in a source\n"
    "         --show-text N  --key-abort N  --repeat N  --repeat-count N   as in a source\n";

struct ImportArguments {
  std::string midiPath;
  std::string sourcePath;
  ImportOptions options;
};

// The arguments after "import"; a message saying what is wrong otherwise.
struct ParsedImportArguments {
  ImportArguments arguments;
  std::optional<std::string> error;
};
ParsedImportArguments ParseImportArguments(const std::vector<std::string>& args);

// Reads, arranges and writes; reports on standard error. The exit code: 0,
// 1 when the MIDI file cannot be imported (nothing is written), 2 for wrong
// arguments.
int RunImport(const std::vector<std::string>& args);

}  // namespace tuneplay::tool
