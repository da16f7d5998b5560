#pragma once

#include <memory>
#include <string>

namespace tuneplay::sound {

// A sound device that plays 48 kHz mono float samples and asks for them on a
// thread of its own, as it takes them: PulseAudio's native protocol, or SDL2
// audio for every other driver. The device sink above it keeps the timing;
// this only moves samples.
class AudioOutput {
 public:
  // Gives the next count samples; runs on the output's thread (the first
  // ones perhaps on the thread that calls Start), one call at a time.
  using Fill = void (*)(void* user, float* out, int count);

  // What the sink needs to know of how the output asks, in samples.
  struct Shape {
    int request = 0;  // the usual size of a request
    int start = 0;    // taken at once, before the output asks at the pace of playback
    int ahead = 0;    // how far what has been asked for runs ahead of what is heard
  };

  // Stops asking and closes: no Fill runs once it has returned.
  virtual ~AudioOutput() = default;
  // Begins asking for samples.
  virtual void Start() = 0;
  virtual Shape Layout() const = 0;
};

// PulseAudio (or PipeWire's PulseAudio service) at the default server, or
// PULSE_SERVER. Blocks until the server has taken the stream or refused it;
// nullptr with the server's reason in whyNot.
std::unique_ptr<AudioOutput> OpenPulseOutput(AudioOutput::Fill fill, void* user,
                                             std::string& whyNot);

// SDL2 audio, with the driver SDL chooses (or SDL_AUDIODRIVER). nullptr with
// SDL's reason in whyNot; driver is the driver SDL tried last.
std::unique_ptr<AudioOutput> OpenSdlOutput(AudioOutput::Fill fill, void* user, std::string& whyNot,
                                           std::string& driver);

}  // namespace tuneplay::sound
