// PulseAudio's native protocol, through libpulse's threaded main loop: the
// server asks for samples, the main loop's thread renders them straight into
// the server's buffer. Talking to the server ourselves (rather than through
// SDL's PulseAudio driver) lets the stream say how it wants to be asked: SDL
// 2.26 asks for its buffer in pieces of a quarter of it, wakes up for each,
// and on a sound server that sits idle starts to ask only a second or two
// after the stream is made.
#include <pulse/pulseaudio.h>

#include <cstdint>

#include "sound/audio_output.h"
#include "sound/speaker_renderer.h"

namespace tuneplay::sound {
namespace {

// The server asks for this much at a time: one wake-up every 100 ms, where
// each costs the player about a fifth of a millisecond of processor time.
constexpr int kRequestSamples = 4800;
// The whole latency the stream asks for, the server's own buffer included:
// the server keeps two requests in hand, and splits the rest between the
// sound card and the stream's queue.
constexpr int kLatencySamples = 5 * kRequestSamples / 2;

constexpr std::uint32_t Bytes(int samples) {
  return static_cast<std::uint32_t>(samples) * sizeof(float);
}

class PulseOutput final : public AudioOutput {
 public:
  PulseOutput(Fill fill, void* user) : fill_(fill), user_(user) {}
  ~PulseOutput() override;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  bool Open(std::string& whyNot);
  void Start() override;
  Shape Layout() const override { return {kRequestSamples, kLatencySamples, kLatencySamples}; }

 private:
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
  // With the main loop locked: connects to the server and makes the stream.
  bool Connect();
  // With the main loop locked: waits until state() is ready (true) or no
  // longer good (false).
  template <typename State, typename Good>
  bool Await(State state, int ready, Good good);
  void Write(std::size_t bytes);
  std::string Error() const { return pa_strerror(pa_context_errno(context_)); }

  Fill fill_;
  void* user_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

void PulseOutput::OnContextState(pa_context*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::OnStreamState(pa_stream*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::OnWrite(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulseOutput*>(self)->Write(bytes);
}

void PulseOutput::Write(std::size_t bytes) {
  bytes -= bytes % sizeof(float);
  while (bytes > 0) {
    void* data = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) return;
    size -= size % sizeof(float);
    if (size == 0) {
      pa_stream_cancel_write(stream_);
      return;
    }
    fill_(user_, static_cast<float*>(data), static_cast<int>(size / sizeof(float)));
    if (pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

bool PulseOutput::Open(std::string& whyNot) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) {
    whyNot = "no main loop";
    return false;
  }
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "tuneplay");
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tuneplay");
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
  context_ =
      pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "tuneplay", properties);
  pa_proplist_free(properties);
  if (context_ == nullptr) {
    whyNot = "no context";
    return false;
  }
  pa_context_set_state_callback(context_, &OnContextState, this);
  pa_threaded_mainloop_lock(loop_);
  const bool open = Connect();
  if (!open) whyNot = Error();
  pa_threaded_mainloop_unlock(loop_);
  return open;
}

bool PulseOutput::Connect() {
  // A player never starts a sound server of its own.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(loop_) < 0 ||
      !Await(
          [this] { return static_cast<int>(pa_context_get_state(context_)); }, PA_CONTEXT_READY,
          [](int state) { return PA_CONTEXT_IS_GOOD(static_cast<pa_context_state_t>(state)); })) {
    return false;
  }
  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, SpeakerRenderer::kSampleRate, 1};
  stream_ = pa_stream_new(context_, "PC speaker", &format, nullptr);
  if (stream_ == nullptr) return false;
  pa_stream_set_state_callback(stream_, &OnStreamState, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = Bytes(kLatencySamples);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = Bytes(kRequestSamples);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  // The latency asked for is the whole of it, the sound card's included.
  return pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY,
                                    nullptr, nullptr) >= 0 &&
         Await([this] { return static_cast<int>(pa_stream_get_state(stream_)); }, PA_STREAM_READY,
               [](int state) { return PA_STREAM_IS_GOOD(static_cast<pa_stream_state_t>(state)); });
}

template <typename State, typename Good>
bool PulseOutput::Await(State state, int ready, Good good) {
  for (int now = state(); now != ready; now = state()) {
    if (!good(now)) return false;
    pa_threaded_mainloop_wait(loop_);
  }
  return true;
}

void PulseOutput::Start() {
  pa_threaded_mainloop_lock(loop_);
  pa_stream_set_write_callback(stream_, &OnWrite, this);
  // The server asked for its first samples when it made the stream.
  const std::size_t asked = pa_stream_writable_size(stream_);
  if (asked != static_cast<std::size_t>(-1) && asked > 0) Write(asked);
  pa_threaded_mainloop_unlock(loop_);
}

PulseOutput::~PulseOutput() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ != nullptr) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput(AudioOutput::Fill fill, void* user,
                                             std::string& whyNot) {
  auto output = std::make_unique<PulseOutput>(fill, user);
  if (!output->Open(whyNot)) return nullptr;
  return output;
}

}  // namespace tuneplay::sound
