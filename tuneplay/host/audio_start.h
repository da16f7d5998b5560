#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sound/speaker_sink.h"

namespace tuneplay {

// Where the player's port writes go: the sound device once it is ready, or
// silence. The first call may wait for the device; stopWaiting, asked while
// it waits, says whether a key wants to act at once.
class SinkSource {
 public:
  virtual ~SinkSource() = default;
  virtual sound::SpeakerSink& Sink(const std::function<bool()>& stopWaiting) = 0;
};

// The sound device, opened on a thread of its own from the moment this is
// made, so that the title is shown while a sound server takes its time to
// start a stream (a second or two for a sleeping one). The program never
// waits on that thread: the first use of the sink waits for the device at
// most until kReadyWithinNs after the start, or until `stopWaiting` says a
// key wants to act; after that the run plays silently and the thread, should
// it ever come back, closes what it opened. A device given up on or not
// found gives one line on standard error, written then, after the title,
// where it stays in view.
class AudioStart : public SinkSource {
 public:
  static constexpr std::int64_t kReadyWithinNs = 2'000'000'000;

  AudioStart();
  ~AudioStart() override;
  AudioStart(const AudioStart&) = delete;
  AudioStart& operator=(const AudioStart&) = delete;

  sound::SpeakerSink& Sink(const std::function<bool()>& stopWaiting) override;

  // For the terminal session's stop handler: the sound fades out before the
  // program stops, and back in where it was once it is continued. Nothing
  // happens without a device.
  static void HoldForStop();
  static void ReleaseAfterStop();

 private:
  struct Opening;
  void PlaySilently();
  void SayWhyNoSound();

  std::int64_t startNs_;
  // Standard error as it was at the start: the opening thread sends it to
  // /dev/null while SDL's libraries talk, which may be for ever.
  int standardError_;
  std::shared_ptr<Opening> opening_;
  std::unique_ptr<sound::SpeakerSink> silence_;
  sound::SpeakerSink* sink_ = nullptr;
  bool cutShort_ = false;  // silent because a key cut the wait short
};

}  // namespace tuneplay
