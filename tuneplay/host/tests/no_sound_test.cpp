#include "host/no_sound.h"

#include <gtest/gtest.h>

namespace tuneplay {
namespace {

TEST(WhyNoSound, NamesTheServerOrDriverTriedAndWhatItSaid) {
  struct Case {
    SoundAttempt attempt;
    const char* line;
  };
  const std::string alsa = "ALSA: Couldn't open audio device: No such file or directory";
  const Case cases[] = {
      // No server at all: SDL went on to ALSA, which found no card either.
      {{"", "unix:/run/user/0/pulse/native", false, "alsa", alsa, false, ""},
       "no sound server found (nothing at unix:/run/user/0/pulse/native); ALSA: Couldn't open "
       "audio device: No such file or directory"},
      // A server there that SDL could not use.
      {{"", "unix:/s/native", true, "alsa", alsa, false, ""},
       "the sound server at unix:/s/native took no stream; ALSA: Couldn't open audio device: No "
       "such file or directory"},
      // One that refused the connection, and SDL went on to ALSA.
      {{"", "unix:/s/native", true, "alsa", alsa, false, "Connection refused"},
       "the sound server at unix:/s/native took no stream (Connection refused); ALSA: Couldn't "
       "open audio device: No such file or directory"},
      // The server answered, and refused the stream.
      {{"", "unix:/s/native", true, "pulseaudio", "Could not connect stream", false, ""},
       "the sound server at unix:/s/native: Could not connect stream"},
      // A server that never answers.
      {{"", "unix:/s/native", true, "", "", true, ""},
       "the sound server at unix:/s/native did not answer within 2 s"},
      {{"pulseaudio", "unix:/s/native", true, "pulseaudio", "", true, ""},
       "the sound server at unix:/s/native did not answer within 2 s"},
      {{"alsa", "unix:/s/native", true, "alsa", "", true, ""},
       "the audio driver alsa did not start within 2 s"},
      // A driver asked for by name.
      {{"none-such", "unix:/s/native", true, "", "Audio target 'none-such' not available", false,
        ""},
       "none-such: Audio target 'none-such' not available"},
  };
  for (const Case& c : cases) EXPECT_EQ(WhyNoSound(c.attempt), c.line);
}

TEST(PulseServerAddress, IsTheVariableOrTheRuntimeFoldersSocket) {
  EXPECT_EQ(PulseServerAddress("unix:/tmp/p/native", "/run/user/7"), "unix:/tmp/p/native");
  EXPECT_EQ(PulseServerAddress("tcp:host:4713", nullptr), "tcp:host:4713");
  EXPECT_EQ(PulseServerAddress("", "/run/user/7"), "unix:/run/user/7/pulse/native");
  EXPECT_EQ(PulseServerAddress(nullptr, "/run/user/7"), "unix:/run/user/7/pulse/native");
  EXPECT_EQ(PulseServerAddress(nullptr, nullptr),
            "unix:$XDG_RUNTIME_DIR/pulse/native (XDG_RUNTIME_DIR unset)");
}

}  // namespace
}  // namespace tuneplay
