// tuneplay: plays the song block behind its own executable image.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "common/terminal_capabilities.h"
#include "common/terminal_session.h"
#include "core/delay.h"
#include "core/elf_image.h"
#include "core/player.h"
#include "host/audio_start.h"
#include "host/file_bytes.h"
#include "host/key_input.h"
#include "host/linux_platform.h"
#include "host/tick_machine.h"
#include "sound/speaker_sink.h"

namespace {

// The block rides directly behind the ELF image proper and runs to the end
// of the file. Without one the block is empty and nothing plays.
std::span<const std::uint8_t> OwnSongBlock(const std::vector<std::uint8_t>& image) {
  const auto end = tuneplay::FindElfImageEnd(image);
  if (!end) return {};
  return std::span<const std::uint8_t>(image).subspan(*end);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tuneplay;
  constexpr const char* kUsage =
      "usage: tuneplay\n"
      "Plays the song stored in the program on the sound card, as the PC speaker\n"
      "would; the song may show its title and may let a key stop it.\n"
      "Songs are made with tunesmith.\n";
  if (const auto exitCode = program_info::Answer(argc, argv, "tuneplay", kUsage)) return *exitCode;
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  // An image that cannot be read (installed execute-only, mode 711) has no
  // song to play: say so rather than end silently.
  std::vector<std::uint8_t> image;
  std::string whyNot;
  if (!ReadFileBytes("/proc/self/exe", kMostSongProgramBytes, image, whyNot)) {
    std::fprintf(stderr, "tuneplay: cannot read its own program file to find the song (%s)\n",
                 whyNot.c_str());
    return 1;
  }
  const SongView song(OwnSongBlock(image));

  // The device starts while the title is shown.
  AudioStart audio;
  const terminal::Capabilities capabilities =
      terminal::ProbeCapabilities(isatty(STDOUT_FILENO) == 1 ? STDOUT_FILENO : STDIN_FILENO);
  // Keys come from standard input; when that is a terminal it is the
  // session's. Ctrl-C and Ctrl-Z keep their signals, every other key
  // (Ctrl-S and Ctrl-\ too) is read. A reader of standard output that goes
  // away does not end the song: the title's write fails and the program plays
  // on, as DOS would.
  terminal::SessionModes modes;
  modes.signalKeys = true;
  modes.outputProcessing = true;
  modes.ignoreBrokenPipe = true;
  std::string noTerminal;
  std::unique_ptr<terminal::Session> session;
  if (isatty(STDIN_FILENO) == 1)
    session = terminal::Session::Open(STDIN_FILENO, modes, capabilities, noTerminal);
  if (session) {
    // A stop (Ctrl-Z) fades the sound out, and a continue resumes the song
    // where it was.
    terminal::Session::SetStopHooks(&AudioStart::HoldForStop, &AudioStart::ReleaseAfterStop);
    session->Enter();
  }
  KeyInput keys(STDIN_FILENO, session != nullptr, capabilities.utf8);
  // Tests fix the timer's phase, which a PC leaves to chance, to compare a
  // live run with a rendered file sample for sample.
  LinuxDelayMachine machine(FirstTickFromText(std::getenv("TUNEPLAY_FIRST_TICK_NS")));
  LinuxPlatform platform(machine, audio, keys, capabilities, song.KeyAbortFlag() != 0);
  Delay delay(machine);
  const std::uint8_t exitCode = RunPlayer(song, platform, delay);
  // The last tone and pause are heard in full before the program ends.
  sound::SpeakerSink& sink = audio.Sink({});
  sink.Finish(machine.CatchUp());
  return exitCode;
}
