// tunesmith: makes song programs from song sources and reads them back.
//   tunesmith build <song source> <player program> <song program>
//   tunesmith source <song program> [<song source>]
//   tunesmith wav <song source or song program> <wav file>
//   tunesmith play <song source or song program>
//   tunesmith import <MIDI file> <song source> [options]
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_info.h"
#include "core/pc_ports.h"
#include "core/player.h"
#include "core/player_platform.h"
#include "core/song_block.h"
#include "host/file_bytes.h"
#include "host/live_play.h"
#include "host/output_file.h"
#include "sound/speaker_sink.h"
#include "tool/import_command.h"
#include "tool/song_program.h"
#include "tool/song_source.h"
#include "tool/wav_limit.h"
#include "vm/virtual_machine.h"

namespace {

using namespace tuneplay;
using namespace tuneplay::tool;

constexpr const char* kUsage =
    "usage: tunesmith build <song source> <player program> <song program>\n"
    "       tunesmith source <song program> [<song source>]\n"
    "       tunesmith wav <song source or song program> <wav file>\n"
    "       tunesmith play <song source or song program>\n";

void Report(const std::string& where, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", where.c_str(), message.c_str());
}

int Fail(const std::string& where, const std::string& message) {
  Report(where, message);
  return 1;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsElf(const std::vector<std::uint8_t>& file) {
  return file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F';
}

// The block of a song program, checked; an error message when there is none.
std::optional<std::string> BlockOfProgram(const std::vector<std::uint8_t>& file,
                                          std::vector<std::uint8_t>& block) {
  const auto program = SplitSongProgram(file);
  if (!program) return "not a 64-bit ELF program";
  if (auto problem = CheckBlock(program->block)) return "its song block is unusable: " + *problem;
  block.assign(program->block.begin(), program->block.end());
  return std::nullopt;
}

// The block of a song source, or of a song program; reports and fails.
bool LoadBlock(const std::string& path, bool programAllowed, std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> file;
  std::string why;
  if (!ReadFileBytes(path, programAllowed ? kMostSongProgramBytes : kMostSongSourceBytes, file,
                     why)) {
    Report(path, why);
    return false;
  }
  if (programAllowed && IsElf(file)) {
    const auto problem = BlockOfProgram(file, block);
    if (problem) Report(path, *problem);
    return !problem;
  }
  if (file.size() > kMostSongSourceBytes) {
    Report(path, "too large for a song source (more than " + std::to_string(kMostSongSourceBytes) +
                     " bytes)");
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  ParsedSong parsed = ParseSongSource(text);
  if (parsed.error) {
    Report(path + ":" + std::to_string(parsed.error->line), parsed.error->message);
    return false;
  }
  block = std::move(parsed.block);
  return true;
}

int Build(const std::string& sourcePath, const std::string& playerPath,
          const std::string& outPath) {
  std::vector<std::uint8_t> block;
  if (!LoadBlock(sourcePath, false, block)) return 1;
  std::vector<std::uint8_t> playerFile;
  std::string why;
  if (!ReadFileBytes(playerPath, kMostSongProgramBytes, playerFile, why)) {
    return Fail(playerPath, why);
  }
  // Any song program serves as the player: the block behind it is dropped.
  const auto player = SplitSongProgram(playerFile);
  if (!player) return Fail(playerPath, "not a 64-bit ELF program");
  if (auto problem = WriteWholeFile(outPath, OutputFile::Kind::kProgram,
                                    {AsText(player->player), AsText(block)})) {
    return Fail(outPath, *problem);
  }
  return 0;
}

int Source(const std::string& programPath, const std::string& outPath) {
  std::vector<std::uint8_t> file;
  std::string why;
  if (!ReadFileBytes(programPath, kMostSongProgramBytes, file, why)) return Fail(programPath, why);
  std::vector<std::uint8_t> block;
  if (auto problem = BlockOfProgram(file, block)) return Fail(programPath, *problem);
  const std::string source = WriteSongSource(block);
  if (outPath.empty()) {
    const auto out = OutputFile::StandardOutput();
    return out->Write(source) ? 0 : Fail("standard output", out->Error());
  }
  if (auto problem = WriteWholeFile(outPath, OutputFile::Kind::kData, {source})) {
    return Fail(outPath, *problem);
  }
  return 0;
}

// Thrown when the WAV file takes no more, to stop the render there.
struct RenderStopped {};

// Passes the writes on to the WAV file and, when standard error is a
// terminal and the render takes more than a moment, shows there how many of
// the tones it has rendered. The first write the file fails ends the render.
class RenderProgress : public sound::SpeakerSink {
 public:
  RenderProgress(sound::SpeakerSink& file, std::size_t tones)
      : file_(file), tones_(tones), shown_(isatty(STDERR_FILENO) == 1) {}

  void Write(const sound::PortEvent& event) override {
    file_.Write(event);
    if (!file_.Error().empty()) {
      if (written_) std::fputs("\r\x1b[K", stderr);
      throw RenderStopped{};
    }
    if (event.port != kSystemControlPort || (event.value & kSpeakerBits) == 0) return;
    if (++done_ % 256 != 0 || !shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < kMoment || now - lastShown_ < kMoment / 4) return;
    lastShown_ = now;
    std::fprintf(stderr, "\rtunesmith: %zu of %zu tones rendered", done_, tones_);
    written_ = true;
  }
  void Finish(std::int64_t endNs) override {
    if (written_) std::fputs("\rtunesmith: writing the WAV file\x1b[K", stderr);
    file_.Finish(endNs);
    if (written_) std::fputs("\r\x1b[K", stderr);
  }
  std::string Error() const override { return file_.Error(); }

 private:
  static constexpr std::chrono::milliseconds kMoment{500};
  sound::SpeakerSink& file_;
  std::size_t tones_;
  bool shown_;
  bool written_ = false;
  std::size_t done_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown_{};
};

// Plays the song on the virtual PC into the WAV file: the same sound as the
// real run, the first tone longer by the calibration as there.
int Wav(const std::string& inPath, const std::string& wavPath) {
  std::vector<std::uint8_t> block;
  if (!LoadBlock(inPath, true, block)) return 1;
  if (!WavHoldsRun(DelayUnitsOfRun(SongView(block)))) {
    return Fail(inPath, "the song is too long for a WAV file (at most 4 GiB, about 12 hours)");
  }
  std::string why;
  const auto out = OutputFile::Create(wavPath, OutputFile::Kind::kData, why);
  if (!out) return Fail(wavPath, why);
  const auto sink = sound::OpenWavFile(out->Descriptor());
  const SongView song(block);
  const int plays = song.RepeatFlag() == 0 ? 1 : song.RepeatCount() == 0 ? 256 : song.RepeatCount();
  RenderProgress progress(*sink, plays * PlayableNoteCount(song, FindNoteStart(song)));
  VirtualMachine machine;
  machine.ConnectSink(&progress);
  try {
    PlayOnVirtualMachine(song, machine);
    progress.Finish(machine.NowNs());
  } catch (const RenderStopped&) {
  }
  if (const std::string error = sink->Error(); !error.empty()) return Fail(wavPath, error);
  if (!out->Commit()) return Fail(wavPath, out->Error());
  return 0;
}

// Plays the song at once through the live player, as the song program built
// from it would: the same title, keys, timing, sound and exit code.
int Play(const std::string& inPath) {
  std::vector<std::uint8_t> block;
  if (!LoadBlock(inPath, true, block)) return 1;
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only, as tuneplay
  return PlayLive(SongView(block));
}

int Run(const std::vector<std::string>& args, const std::string& usage) {
  const std::string command = args.empty() ? "" : args[0];
  if (command == "build" && args.size() == 4) return Build(args[1], args[2], args[3]);
  if (command == "source" && (args.size() == 2 || args.size() == 3)) {
    return Source(args[1], args.size() == 3 ? args[2] : "");
  }
  if (command == "wav" && args.size() == 3) return Wav(args[1], args[2]);
  if (command == "play" && args.size() == 2) return Play(args[1]);
  if (command == "import") return RunImport({args.begin() + 1, args.end()});
  std::fputs(usage.c_str(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = std::string(kUsage) + kImportUsage;
  if (const auto exitCode = program_info::Answer(argc, argv, "tunesmith", usage)) return *exitCode;
  // Every input is read with a bound, so this is a last line of defence: an
  // error message, never an abort. Unwinding removes a file half written.
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc), usage);
  } catch (const std::bad_alloc&) {
    std::fputs("tunesmith: out of memory\n", stderr);
    return 1;
  } catch (const std::exception& error) {
    return Fail("tunesmith", error.what());
  }
}
