// tuneplay: plays the song block behind its own executable image.
#include <unistd.h>

#include <csignal>
#include <span>
#include <string>
#include <vector>

#include "core/delay.h"
#include "core/elf_image.h"
#include "core/player.h"
#include "host/audio_start.h"
#include "host/file_bytes.h"
#include "host/key_input.h"
#include "host/linux_platform.h"
#include "host/terminal_session.h"
#include "host/tick_machine.h"
#include "sound/speaker_sink.h"

namespace {

// The block rides directly behind the ELF image proper and runs to the end
// of the file. Without one (or without a readable image) the block is empty
// and nothing plays.
std::span<const std::uint8_t> OwnSongBlock(std::vector<std::uint8_t>& image) {
  std::string whyNot;
  if (!tuneplay::ReadFileBytes("/proc/self/exe", image, whyNot)) return {};
  const auto end = tuneplay::FindElfImageEnd(image);
  if (!end) return {};
  return std::span<const std::uint8_t>(image).subspan(*end);
}

}  // namespace

int main() {
  using namespace tuneplay;
  // A reader of standard output that goes away does not end the song: the
  // title's write fails and the program plays on, as DOS would.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::uint8_t> image;
  const SongView song(OwnSongBlock(image));

  // The device starts while the title is shown.
  AudioStart audio;
  TerminalSession session;
  KeyInput keys(STDIN_FILENO, session.InputIsTerminal());
  LinuxDelayMachine machine;
  LinuxPlatform platform(machine, audio, keys, session);
  Delay delay(machine);
  const std::uint8_t exitCode = RunPlayer(song, platform, delay);
  // The last tone and pause are heard in full before the program ends.
  sound::SpeakerSink& sink = audio.Sink();
  sink.Finish(machine.CatchUp());
  return exitCode;
}
