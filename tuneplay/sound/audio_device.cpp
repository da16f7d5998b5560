#include "sound/audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tuneplay::sound {

namespace {

std::int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Sleep(std::int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  nanosleep(&ts, nullptr);
}

// Sends what is written to standard error to /dev/null while it lives. The
// sound libraries under SDL print their own complaints there when they find
// no device (ALSA lists every card it could not open); the player says in
// one line of its own that it plays silently instead.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) {
      ::dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
      ::close(null);
    }
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::int64_t AudioDeviceSink::NowNs() { return ClockNs(CLOCK_MONOTONIC); }

std::unique_ptr<AudioDeviceSink> AudioDeviceSink::Open(std::string& whyNot, std::string* driver) {
  // The terminal layer owns the signals: SDL's audio brings up its event
  // subsystem, which would otherwise put its own SIGINT and SIGTERM handlers
  // in place (while the device opens beside the title, in a race with the
  // terminal session's).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "tuneplay");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    whyNot = SDL_GetError();
    return nullptr;
  }
  if (const char* current = SDL_GetCurrentAudioDriver(); current != nullptr && driver != nullptr)
    *driver = current;
  std::unique_ptr<AudioDeviceSink> sink(new AudioDeviceSink());
  SDL_AudioSpec want{};
  want.freq = SpeakerRenderer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &AudioDeviceSink::Callback;
  want.userdata = sink.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    whyNot = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  sink->device_ = device;
  sink->open_ = true;
  sink->bufferSamples_ = have.samples;
  sink->openNs_ = NowNs();
  SDL_PauseAudioDevice(device, 0);
  // Wait for the device to start.
  for (;;) {
    const std::int64_t start = sink->startNs_.load(std::memory_order_acquire);
    const std::int64_t now = NowNs();
    if (start != 0) {
      break;
    }
    if (now - sink->openNs_ > kStartTimeoutNs) {
      whyNot = "the audio device did not start";
      return nullptr;  // the destructor closes it
    }
    Sleep(1'000'000);
  }
  return sink;
}

AudioDeviceSink::~AudioDeviceSink() { Close(); }

void AudioDeviceSink::Close() {
  if (!open_) {
    return;
  }
  open_ = false;
  closed_.store(true, std::memory_order_release);
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (!tap_.Save()) std::fprintf(stderr, "tuneplay: the sample tap could not be written\n");
}

void AudioDeviceSink::LeftOut(std::int64_t ns) {
  if (holds_.load(std::memory_order_acquire) != holdsAtLastWrite_)
    heldNs_.fetch_add(ns, std::memory_order_relaxed);
}

void AudioDeviceSink::Hold() {
  if (closed_.load(std::memory_order_acquire) || startNs_.load(std::memory_order_acquire) == 0)
    return;
  holds_.fetch_add(1, std::memory_order_acq_rel);
  const std::int64_t asked = callbacks_.load(std::memory_order_acquire);
  holding_.store(true, std::memory_order_release);
  // The callback after the one that fades out has begun: the fade is with
  // the device.
  const std::int64_t until = NowNs() + kHoldWaitNs;
  while (callbacks_.load(std::memory_order_acquire) < asked + 2 && NowNs() < until &&
         !closed_.load(std::memory_order_acquire)) {
    Sleep(1'000'000);
  }
}

void AudioDeviceSink::Release() { holding_.store(false, std::memory_order_release); }

void AudioDeviceSink::Write(const PortEvent& event) {
  holdsAtLastWrite_ = holds_.load(std::memory_order_acquire);
  PortEvent placed = event;
  placed.timeNs = event.timeNs - heldNs_.load(std::memory_order_relaxed) -
                  startNs_.load(std::memory_order_relaxed) + kLatencyNs;
  // The queue holds minutes of a tune's writes; it fills only when the
  // callback has stopped. Then wait a little, and give up on the write
  // rather than hang the player.
  for (int tries = 0; !queue_.Push(placed); ++tries) {
    if (tries == 1000) {
      droppedEvents_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    Sleep(100'000);
  }
}

void AudioDeviceSink::Finish(std::int64_t endNs) {
  if (!open_) {
    return;
  }
  // The callback renders a buffer or two ahead of what the device plays:
  // two buffers more, so that the decay has been played, not only rendered,
  // when the device is closed.
  const std::int64_t target =
      SpeakerRenderer::SamplesBefore(endNs - heldNs_.load(std::memory_order_relaxed) -
                                     startNs_.load(std::memory_order_relaxed) + kLatencyNs +
                                     kDrainNs) +
      2 * static_cast<std::int64_t>(bufferSamples_);
  // Wait for the callback to get there; should it stop coming (a device that
  // died), give up after a second without progress.
  finishTarget_ = target;
  std::int64_t last = rendered_.load(std::memory_order_acquire);
  std::int64_t lastProgressNs = NowNs();
  for (;;) {
    const std::int64_t rendered = rendered_.load(std::memory_order_acquire);
    if (rendered >= target) {
      finishReached_ = true;
      break;
    }
    const std::int64_t now = NowNs();
    if (rendered != last || holding_.load(std::memory_order_acquire)) {
      last = rendered;
      lastProgressNs = now;
    } else if (now - lastProgressNs > 1'000'000'000) {
      break;
    }
    Sleep(1'000'000);
  }
  Close();
}

AudioDeviceStats AudioDeviceSink::Stats() const {
  AudioDeviceStats stats;
  stats.bufferSamples = bufferSamples_;
  stats.callbacks = callbacks_.load(std::memory_order_relaxed);
  stats.samplesRendered = rendered_.load(std::memory_order_relaxed);
  stats.lateEvents = lateEvents_.load(std::memory_order_relaxed);
  stats.droppedEvents = droppedEvents_.load(std::memory_order_relaxed);
  stats.minMarginNs = minMarginNs_.load(std::memory_order_relaxed);
  stats.callbackCpuNs = callbackCpuNs_.load(std::memory_order_relaxed);
  stats.startDelayNs = startNs_.load(std::memory_order_relaxed) - openNs_;
  stats.finishTarget = finishTarget_;
  stats.finishReached = finishReached_;
  return stats;
}

void AudioDeviceSink::Callback(void* self, std::uint8_t* stream, int length) {
  auto* sink = static_cast<AudioDeviceSink*>(self);
  const int count = length / static_cast<int>(sizeof(float));
  sink->Fill(reinterpret_cast<float*>(stream), count);
  sink->tap_.Take(reinterpret_cast<float*>(stream), count);
}

void AudioDeviceSink::Fill(float* out, int count) {
  const std::int64_t cpuStart = ClockNs(CLOCK_THREAD_CPUTIME_ID);
  const std::int64_t now = NowNs();
  std::int64_t startNs = startNs_.load(std::memory_order_relaxed);
  if (startNs == 0) {
    if (renderer_.Position() < static_cast<std::int64_t>(kStartBuffers) * count) {
      // Still starting: silence, and no writes can have come yet.
      renderer_.Render(out, static_cast<std::size_t>(count));
      callbacks_.fetch_add(1, std::memory_order_relaxed);
      rendered_.store(renderer_.Position(), std::memory_order_release);
      return;
    }
    // On the sample grid, as the player's clock is: the stream then holds
    // the very samples a file rendered from the player's time 0 would.
    startNs = now - renderer_.Position() * 1'000'000'000 / SpeakerRenderer::kSampleRate;
    startNs = (startNs + kSampleGridNs / 2) / kSampleGridNs * kSampleGridNs;
    startNs_.store(startNs, std::memory_order_release);
  }
  PortEvent event{};
  while (queue_.Pop(event)) {
    renderer_.Write(event);
  }
  // The last stream moment whose writes this block needs, on the host clock.
  const std::int64_t horizon = renderer_.Position() + count + SpeakerRenderer::kHalfWidth;
  const std::int64_t horizonNs = startNs + heldNs_.load(std::memory_order_relaxed) - kLatencyNs +
                                 horizon * 1'000'000'000 / SpeakerRenderer::kSampleRate;
  const std::int64_t margin = now - horizonNs;
  if (now >= startNs + kSettleNs && !holding_.load(std::memory_order_relaxed) &&
      margin < minMarginNs_.load(std::memory_order_relaxed)) {
    minMarginNs_.store(margin, std::memory_order_relaxed);
  }
  RenderHeldOrNot(out, count);
  lateEvents_.store(renderer_.LateEvents(), std::memory_order_relaxed);
  callbacks_.fetch_add(1, std::memory_order_relaxed);
  rendered_.store(renderer_.Position(), std::memory_order_release);
  callbackCpuNs_.fetch_add(ClockNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart, std::memory_order_relaxed);
}

void AudioDeviceSink::RenderHeldOrNot(float* out, int count) {
  constexpr float kStep = 1.0f / kRampSamples;
  if (!holding_.load(std::memory_order_acquire)) {
    renderer_.Render(out, static_cast<std::size_t>(count));
    for (int i = 0; i < count && gain_ < 1.0f; ++i) {
      gain_ = std::min(1.0f, gain_ + kStep);
      out[i] *= gain_;
    }
    return;
  }
  // Fading out: as much of the song as the fade takes, then silence that
  // uses none of it.
  const int fading = std::min(count, static_cast<int>(std::ceil(gain_ / kStep)));
  renderer_.Render(out, static_cast<std::size_t>(fading));
  for (int i = 0; i < fading; ++i) {
    gain_ = std::max(0.0f, gain_ - kStep);
    out[i] *= gain_;
  }
  std::fill(out + fading, out + count, 0.0f);
}

std::unique_ptr<SpeakerSink> OpenAudioDevice(std::string& whyNot) {
  return AudioDeviceSink::Open(whyNot);
}

}  // namespace tuneplay::sound
