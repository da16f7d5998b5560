// tuneplay: plays the song block behind its own executable image.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/terminal_capabilities.h"
#include "common/terminal_session.h"
#include "core/delay.h"
#include "core/elf_image.h"
#include "core/player.h"
#include "host/file_bytes.h"
#include "host/key_input.h"
#include "host/linux_platform.h"
#include "host/steady_clock.h"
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
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  std::vector<std::uint8_t> image;
  const SongView song(OwnSongBlock(image));

  std::string whyNoAudio;
  std::unique_ptr<sound::SpeakerSink> sink = sound::OpenAudioDevice(whyNoAudio);
  if (!sink) {
    std::fprintf(stderr, "tuneplay: no audio device (%s); playing silently\n", whyNoAudio.c_str());
    sink = sound::OpenSilence();
  }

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
  if (session) session->Enter();
  KeyInput keys(STDIN_FILENO, session != nullptr, capabilities.utf8);
  LinuxPlatform platform(*sink, keys, capabilities);
  LinuxDelayMachine machine;
  Delay delay(machine);
  const std::uint8_t exitCode = RunPlayer(song, platform, delay);
  // The last tone and pause are heard in full before the program ends.
  sink->Finish(SteadyNowNs());
  return exitCode;
}
