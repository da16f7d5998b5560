#pragma once

#include <memory>
#include <string>
#include <thread>

#include "sound/speaker_sink.h"

namespace tuneplay {

// The sound device, opened on a thread of its own from the moment this is
// made, so that the title is shown while a sound server takes its time to
// start a stream (a second or two for a sleeping one). The first use of the
// sink waits for it. Without a device the sink plays silently, and one line
// on standard error says so, written then, after the title, where it stays
// in view.
class AudioStart {
 public:
  AudioStart();
  ~AudioStart();
  AudioStart(const AudioStart&) = delete;
  AudioStart& operator=(const AudioStart&) = delete;

  sound::SpeakerSink& Sink();

 private:
  std::thread opening_;
  std::unique_ptr<sound::SpeakerSink> sink_;
  std::string whyNoAudio_;
};

}  // namespace tuneplay
