#include "host/audio_start.h"

#include <cstdio>

namespace tuneplay {

AudioStart::AudioStart() : opening_([this] { sink_ = sound::OpenAudioDevice(whyNoAudio_); }) {}

AudioStart::~AudioStart() {
  if (opening_.joinable()) opening_.join();
}

sound::SpeakerSink& AudioStart::Sink() {
  if (opening_.joinable()) {
    opening_.join();
    if (!sink_) {
      std::fprintf(stderr, "tuneplay: no audio device (%s); playing silently\n",
                   whyNoAudio_.c_str());
      sink_ = sound::OpenSilence();
    }
  }
  return *sink_;
}

}  // namespace tuneplay
