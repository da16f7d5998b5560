#include "host/live_play.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/terminal_capabilities.h"
#include "common/terminal_session.h"
#include "core/delay.h"
#include "core/player.h"
#include "host/audio_start.h"
#include "host/key_input.h"
#include "host/linux_platform.h"
#include "host/tick_machine.h"
#include "sound/speaker_sink.h"

namespace tuneplay {

std::uint8_t PlayLive(const SongView& song) {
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
    if (!session->Enter()) {
      std::fprintf(stderr, "tuneplay: %s\n", terminal::kNoForeground);
      return 1;
    }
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

}  // namespace tuneplay
