#pragma once

#include <string>

namespace tuneplay {

// What the player learnt while it tried to open the sound, for the one line
// that says why it plays silently.
struct SoundAttempt {
  std::string requestedDriver;  // SDL_AUDIODRIVER; empty when SDL chooses
  std::string server;           // where PulseAudio is looked for
  bool serverFound = false;     // something is there to connect to
  std::string driver;           // the driver tried last; empty when none
  std::string error;            // what it said
  bool timedOut = false;        // nothing came back within the time allowed
  std::string serverError;      // what the sound server said, when SDL was tried after it
};

// Why there is no sound, naming the sound server or driver tried and what it
// said; e.g. "no sound server found (nothing at unix:/run/user/0/pulse/native);
// ALSA: Couldn't open audio device: No such file or directory".
std::string WhyNoSound(const SoundAttempt& attempt);

// The server address the PulseAudio driver tries: PULSE_SERVER when set,
// else the socket in the runtime folder (XDG_RUNTIME_DIR).
std::string PulseServerAddress(const char* pulseServer, const char* runtimeDir);

}  // namespace tuneplay
