#include "sound/audio_device.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
// sound libraries print their own complaints there when they find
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

std::unique_ptr<AudioDeviceSink> AudioDeviceSink::Open(std::string& whyNot, std::string* driver,
                                                       std::string* serverError) {
  const char* requested = std::getenv("SDL_AUDIODRIVER");
  const std::string asked = requested != nullptr ? requested : "";
  const QuietStandardError quiet;
  std::unique_ptr<AudioDeviceSink> sink(new AudioDeviceSink());
  std::string tried;
  if (asked.empty() || asked == "pulseaudio") {
    tried = "pulseaudio";
    std::string pulseWhy;
    sink->output_ = OpenPulseOutput(&AudioDeviceSink::Callback, sink.get(), pulseWhy);
    if (!sink->output_) {
      if (!asked.empty()) {
        whyNot = pulseWhy;
        if (driver != nullptr) *driver = tried;
        return nullptr;
      }
      if (serverError != nullptr) *serverError = pulseWhy;
      tried.clear();
    }
  }
  if (!sink->output_)
    sink->output_ = OpenSdlOutput(&AudioDeviceSink::Callback, sink.get(), whyNot, tried);
  if (driver != nullptr) *driver = tried;
  if (!sink->output_) return nullptr;
  sink->layout_ = sink->output_->Layout();
  sink->open_ = true;
  sink->openNs_ = NowNs();
  sink->output_->Start();
  // Wait for the device to start.
  std::unique_lock lock(sink->startMutex_);
  if (!sink->started_.wait_for(lock, std::chrono::nanoseconds(kStartTimeoutNs), [&sink] {
        return sink->startNs_.load(std::memory_order_acquire) != 0;
      })) {
    whyNot = "the audio device did not start";
    lock.unlock();
    return nullptr;  // the destructor closes it
  }
  lock.unlock();
  return sink;
}

AudioDeviceSink::~AudioDeviceSink() { Close(); }

void AudioDeviceSink::Close() {
  if (!open_) {
    return;
  }
  open_ = false;
  closed_.store(true, std::memory_order_release);
  output_.reset();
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
  // The callback renders ahead of what the device plays: that much more, so
  // that the decay has been played, not only rendered, when the device is
  // closed.
  const std::int64_t target =
      SpeakerRenderer::SamplesBefore(endNs - heldNs_.load(std::memory_order_relaxed) -
                                     startNs_.load(std::memory_order_relaxed) + kLatencyNs +
                                     kDrainNs) +
      layout_.ahead;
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
    // The callback comes at the pace of playback: sleep about until it will
    // have got there (a quarter of a request at the least, a tenth of a
    // second at most).
    const std::int64_t samples = std::max<std::int64_t>(target - rendered, layout_.request / 4);
    Sleep(std::min<std::int64_t>(samples * 1'000'000'000 / SpeakerRenderer::kSampleRate,
                                 100'000'000));
  }
  Close();
}

AudioDeviceStats AudioDeviceSink::Stats() const {
  AudioDeviceStats stats;
  stats.bufferSamples = layout_.request;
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

void AudioDeviceSink::Callback(void* self, float* out, int count) {
  auto* sink = static_cast<AudioDeviceSink*>(self);
  sink->Fill(out, count);
  sink->tap_.Take(out, count);
}

void AudioDeviceSink::Fill(float* out, int count) {
  const std::int64_t cpuStart = ClockNs(CLOCK_THREAD_CPUTIME_ID);
  const std::int64_t now = NowNs();
  std::int64_t startNs = startNs_.load(std::memory_order_relaxed);
  if (startNs == 0) {
    if (renderer_.Position() < layout_.start) {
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
    // Once, so the lock is no burden here.
    { const std::lock_guard lock(startMutex_); }
    started_.notify_all();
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
  // A hold the callback finds it has slept through is over: the program was
  // stopped and has been continued, and the continue's own Release may come
  // after the device's first requests, which would otherwise fill the
  // device with more silence the later it comes.
  const std::int64_t gapNs = now - lastFillNs_;
  lastFillNs_ = now;
  if (holding_.load(std::memory_order_acquire) && gapNs > 2 * RequestNs() + 50'000'000) {
    holding_.store(false, std::memory_order_release);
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
    if (held_) {
      // Back from a stop: the device's buffer ran dry while the program
      // was stopped. Filled with silence first, it is as far ahead of what
      // is heard as it was before the stop, and the song comes back on the
      // timeline it left.
      held_ = false;
      std::fill(out, out + count, 0.0f);
      return;
    }
    renderer_.Render(out, static_cast<std::size_t>(count));
    for (int i = 0; i < count && gain_ < 1.0f; ++i) {
      gain_ = std::min(1.0f, gain_ + kStep);
      out[i] *= gain_;
    }
    return;
  }
  // Fading out: as much of the song as the fade takes, then silence that
  // uses none of it.
  held_ = true;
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
