#include "sound/speaker_sink.h"

namespace tuneplay::sound {

namespace {

class SilentSink : public SpeakerSink {
 public:
  void Write(const PortEvent&) override {}
  // Nothing was buffered, so everything has been "played" already.
  void Finish(std::int64_t) override {}
};

}  // namespace

std::unique_ptr<SpeakerSink> OpenSilence() { return std::make_unique<SilentSink>(); }

}  // namespace tuneplay::sound
