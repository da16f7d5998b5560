// SDL2 audio in a callback, for every driver but PulseAudio's (ALSA with no
// sound server, PipeWire's own, or a driver asked for by SDL_AUDIODRIVER).
#include <SDL.h>

#include "sound/audio_output.h"
#include "sound/speaker_renderer.h"

namespace tuneplay::sound {
namespace {

// 2048 samples (43 ms): with 768, SDL2's PulseAudio output underran (gaps of
// 4 to 8 ms) when every core was busy with another process.
constexpr int kBufferSamples = 2048;
// SDL takes this many buffers at once before it asks at the pace of
// playback.
constexpr int kStartBuffers = 3;
// A buffer in the device and the one being filled.
constexpr int kAheadBuffers = 2;

class SdlOutput final : public AudioOutput {
 public:
  SdlOutput(Fill fill, void* user) : fill_(fill), user_(user) {}
  ~SdlOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  bool Open(std::string& whyNot, std::string& driver);
  void Start() override { SDL_PauseAudioDevice(device_, 0); }
  Shape Layout() const override {
    return {samples_, kStartBuffers * samples_, kAheadBuffers * samples_};
  }

 private:
  static void Callback(void* self, std::uint8_t* stream, int length) {
    auto* output = static_cast<SdlOutput*>(self);
    output->fill_(output->user_, reinterpret_cast<float*>(stream),
                  length / static_cast<int>(sizeof(float)));
  }

  Fill fill_;
  void* user_;
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  int samples_ = 0;
};

bool SdlOutput::Open(std::string& whyNot, std::string& driver) {
  // The terminal layer owns the signals: SDL's audio brings up its event
  // subsystem, which would otherwise put its own SIGINT and SIGTERM handlers
  // in place (while the device opens beside the title, in a race with the
  // terminal session's).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "tuneplay");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    whyNot = SDL_GetError();
    return false;
  }
  initialised_ = true;
  if (const char* current = SDL_GetCurrentAudioDriver(); current != nullptr) driver = current;
  SDL_AudioSpec want{};
  want.freq = SpeakerRenderer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &SdlOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    whyNot = SDL_GetError();
    return false;
  }
  samples_ = have.samples;
  return true;
}

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlOutput(AudioOutput::Fill fill, void* user, std::string& whyNot,
                                           std::string& driver) {
  auto output = std::make_unique<SdlOutput>(fill, user);
  if (!output->Open(whyNot, driver)) return nullptr;
  return output;
}

}  // namespace tuneplay::sound
