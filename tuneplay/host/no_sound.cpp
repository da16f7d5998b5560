/*
 * Words the reason for silence from what the sound attempt recorded, and gives the server address
 * for it. WhyNoSound tests its cases in order, and each return relies on the earlier ones being
 * ruled out: a timeout, a driver asked for by name, a sound server driver, then another driver
 * tried last.
 */
#include "host/no_sound.h"

namespace tuneplay {
namespace {

bool IsSoundServerDriver(const std::string& driver) {
  return driver == "pulseaudio" || driver == "pipewire";
}

}  // namespace

std::string WhyNoSound(const SoundAttempt& attempt) {
  const std::string& requested = attempt.requestedDriver;
  if (attempt.timedOut) {
    // A timeout with no driver requested is put down to the sound server, so server has to be
    // filled in for that case too.
    if (!requested.empty() && !IsSoundServerDriver(requested))
      return "the audio driver " + requested + " did not start within 2 s";
    return "the sound server at " + attempt.server + " did not answer within 2 s";
  }
  if (!requested.empty()) return requested + ": " + attempt.error;
  if (IsSoundServerDriver(attempt.driver))
    return "the sound server at " + attempt.server + ": " + attempt.error;
  // SDL went on past the sound server to the devices themselves.
  if (!attempt.serverFound)
    return "no sound server found (nothing at " + attempt.server + "); " + attempt.error;
  const std::string said = attempt.serverError.empty() ? "" : " (" + attempt.serverError + ")";
  return "the sound server at " + attempt.server + " took no stream" + said + "; " + attempt.error;
}

std::string PulseServerAddress(const char* pulseServer, const char* runtimeDir) {
  // An empty variable counts as unset, here and for the runtime folder.
  if (pulseServer != nullptr && *pulseServer != '\0') return pulseServer;
  if (runtimeDir == nullptr || *runtimeDir == '\0')
    return "unix:$XDG_RUNTIME_DIR/pulse/native (XDG_RUNTIME_DIR unset)";
  return std::string("unix:") + runtimeDir + "/pulse/native";
}

}  // namespace tuneplay
