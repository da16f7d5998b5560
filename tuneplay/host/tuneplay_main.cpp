// tuneplay: plays the song block behind its own executable image.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "core/delay.h"
#include "core/elf_image.h"
#include "core/player.h"
#include "host/file_bytes.h"
#include "host/key_input.h"
#include "host/linux_platform.h"
#include "host/steady_clock.h"
#include "host/terminal_session.h"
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
  // A reader of standard output that goes away does not end the song: the
  // title's write fails and the program plays on, as DOS would.
  std::signal(SIGPIPE, SIG_IGN);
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

  std::string whyNoAudio;
  std::unique_ptr<sound::SpeakerSink> sink = sound::OpenAudioDevice(whyNoAudio);
  if (!sink) {
    std::fprintf(stderr, "tuneplay: no audio device (%s); playing silently\n", whyNoAudio.c_str());
    sink = sound::OpenSilence();
  }

  TerminalSession session;
  KeyInput keys(STDIN_FILENO, session.InputIsTerminal());
  LinuxPlatform platform(*sink, keys, session);
  LinuxDelayMachine machine;
  Delay delay(machine);
  const std::uint8_t exitCode = RunPlayer(song, platform, delay);
  // The last tone and pause are heard in full before the program ends.
  sink->Finish(SteadyNowNs());
  return exitCode;
}
