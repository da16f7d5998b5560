#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sound/audio_output.h"
#include "sound/sample_tap.h"
#include "sound/speaker_renderer.h"
#include "sound/speaker_sink.h"
#include "sound/spsc_queue.h"

namespace tuneplay::sound {

// What a device sink saw of its callback, for tests and the benchmark.
struct AudioDeviceStats {
  int bufferSamples = 0;  // samples per request, as the device asks
  std::int64_t callbacks = 0;
  std::int64_t samplesRendered = 0;
  std::uint64_t lateEvents = 0;     // writes that came after their place was rendered
  std::uint64_t droppedEvents = 0;  // writes lost to a queue that stayed full
  // The least time by which a callback came after the last moment whose
  // writes it needed, once the device's buffers were first filled (after
  // kSettleNs): a negative value means a write could have been late.
  std::int64_t minMarginNs = 0;
  // From Open to t0 (t0 is reckoned back from the device's start at its
  // pace, so it may lie a little before Open).
  std::int64_t startDelayNs = 0;
  // The callback thread's processor time spent in the callback.
  std::int64_t callbackCpuNs = 0;
  // What Finish waited for (samples), and whether the callback got there.
  std::int64_t finishTarget = 0;
  bool finishReached = false;
};

// The sound card, 48 kHz mono, through an AudioOutput that asks for samples
// on a thread of its own (its "callback"). Port writes are stamped with the
// CLOCK_MONOTONIC moment they belong to, made then or before; they go from
// the player's thread to the callback's through a lock-free single-producer
// single-consumer queue, so the player never waits for the sound. A write
// stamped t is
// placed at sample (t - t0 + kLatencyNs) * 48 kHz of the stream, t0 being the
// moment the stream's sample 0 would have been due had the device always run
// at the pace it asks for sound once started: the mapping is fixed, so the
// buffer size and the moments at which the callback comes change neither a
// tone's place nor its length; they only have to stay inside the latency.
// Open returns once the device has started and asked for its first buffers
// (a sound server can take a second to), so that a slow start cannot add to
// the latency.
class AudioDeviceSink : public SpeakerSink {
 public:
  // Time from a stamp to its place in the stream. It must cover how far
  // ahead of the clock the callback renders (a request: 100 ms through
  // PulseAudio, 43 ms through SDL, and what it may come late by) with room
  // to spare; the device's own buffer comes on top of it. The room is also
  // how far a player that was preempted may fall behind and still be on
  // time (50 ms: beyond that it leaves the time out).
  static constexpr std::int64_t kLatencyNs = 150'000'000;
  // Silence rendered after the end before the device is closed, so that the
  // device's buffers have played the end out.
  static constexpr std::int64_t kDrainNs = SpeakerRenderer::kEndDecayNs;
  // The least margin counts from this long after t0.
  static constexpr std::int64_t kSettleNs = 15'000'000;
  // How long Open waits for the device to start once it is open.
  static constexpr std::int64_t kStartTimeoutNs = 2'000'000'000;
  // 5 ms: no click, and short beside a stop.
  static constexpr int kRampSamples = 240;
  static constexpr std::int64_t kHoldWaitNs = 250'000'000;

  // PulseAudio first, unless SDL_AUDIODRIVER names another driver; SDL's
  // drivers after it (or instead). driver: the driver tried last (empty when
  // none); serverError: what the PulseAudio server said when it took no
  // stream, and SDL was tried after it.
  static std::unique_ptr<AudioDeviceSink> Open(std::string& whyNot, std::string* driver = nullptr,
                                               std::string* serverError = nullptr);
  ~AudioDeviceSink() override;

  void Write(const PortEvent& event) override;
  // Time left out after a Hold is the time held: the song goes on where it
  // was held. Other time left out (a player far behind) holds the sound
  // that was sounding, as a PC would.
  void LeftOut(std::int64_t ns) override;

  // For a stop of the program: the sound fades out over kRampSamples and
  // then holds still, without using up the song; returns once the fade has
  // gone to the device (at most kHoldWaitNs), so that the program can stop.
  // Release fades the sound back in where it was held. Both are safe in a
  // signal handler.
  void Hold();
  void Release();
  // Waits until the callback has rendered everything up to endNs, and then
  // kDrainNs of silence, so that the device has played endNs out; then
  // closes the device.
  void Finish(std::int64_t endNs) override;

  AudioDeviceStats Stats() const;
  // The moment the stream started (t0), CLOCK_MONOTONIC.
  std::int64_t StartNs() const { return startNs_.load(std::memory_order_acquire); }
  static std::int64_t NowNs();

 private:
  AudioDeviceSink() = default;
  static void Callback(void* self, float* out, int count);
  void Fill(float* out, int count);
  // The next count samples of the song, or the fade and silence of a hold.
  void RenderHeldOrNot(float* out, int count);
  void Close();

  std::unique_ptr<AudioOutput> output_;
  AudioOutput::Shape layout_;
  bool open_ = false;
  std::int64_t openNs_ = 0;
  std::atomic<std::int64_t> startNs_{0};  // t0, set by the callback
  // Open waits on these for the callback to set t0.
  std::mutex startMutex_;
  std::condition_variable started_;
  SpscQueue<PortEvent, 16384> queue_;
  SpeakerRenderer renderer_;  // touched by the callback only, once started
  std::atomic<std::int64_t> rendered_{0};
  std::atomic<std::int64_t> callbacks_{0};
  std::atomic<std::uint64_t> lateEvents_{0};
  std::atomic<std::uint64_t> droppedEvents_{0};
  std::atomic<std::int64_t> minMarginNs_{INT64_MAX};
  std::atomic<std::int64_t> callbackCpuNs_{0};
  // Hold and Release: asked for by the program, carried out by the callback.
  std::atomic<bool> holding_{false};
  std::atomic<std::uint64_t> holds_{0};
  std::atomic<bool> closed_{false};
  float gain_ = 1.0f;            // the callback's
  bool held_ = false;            // the callback's: it rendered a hold
  std::int64_t lastFillNs_ = 0;  // the callback's: when it last came
  std::int64_t RequestNs() const {
    return static_cast<std::int64_t>(layout_.request) * 1'000'000'000 /
           SpeakerRenderer::kSampleRate;
  }
  // The player thread's: holds seen at its last write, and the time left out
  // while held, which moves its writes back onto the song's timeline.
  std::uint64_t holdsAtLastWrite_ = 0;
  std::atomic<std::int64_t> heldNs_{0};
  SampleTap tap_ = SampleTap::FromEnvironment();  // tests only
  std::int64_t finishTarget_ = 0;
  bool finishReached_ = false;
};

}  // namespace tuneplay::sound
