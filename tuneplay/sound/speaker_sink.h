#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/pc_ports.h"

namespace tuneplay::sound {

// 6 samples at 48 kHz: moments this far apart lie at the same fraction of a
// sample. A host that keeps every shift between the player's clock and the
// stream on this grid gives the same samples as a file rendered from 0.
inline constexpr std::int64_t kSampleGridNs = 125'000;

// One write to one of the speaker's ports (core/pc_ports.h), stamped with the time it was made, in
// nanoseconds of a steady clock (the real one, or a test's virtual one).
struct PortEvent {
  std::int64_t timeNs;
  std::uint16_t port;
  std::uint8_t value;
};

// Where the player's speaker port writes go: a sound device, a WAV file, or
// nothing at all. Events arrive in time order.
class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void Write(const PortEvent& event) = 0;
  // The player's clock left this much time out (it was stopped, or fell far
  // behind) before the next write; a sink that plays in real time keeps the
  // song's sound whole across it.
  virtual void LeftOut(std::int64_t) {}
  // Called once, at the end: returns when everything up to endNs has been
  // played (a device) or written (a file).
  virtual void Finish(std::int64_t endNs) = 0;
  // Empty while all is well; else why the sink failed (a WAV file that could
  // not be written, say), for a tool to report.
  virtual std::string Error() const { return {}; }
};

// The sound card through SDL2 audio. Returns nullptr, with the reason in
// whyNot, when no audio device can be opened.
std::unique_ptr<SpeakerSink> OpenAudioDevice(std::string& whyNot);

// A 48 kHz mono 16-bit WAV file on fd, a new empty file open for writing
// (left open), rendered as the writes come, its header completed when Finish
// is called; time 0 is the first sample. The first failed write stops it:
// Error() gives its reason ("No space left on device").
std::unique_ptr<SpeakerSink> OpenWavFile(int fd);

// Takes the events and plays nothing, for a host without sound.
std::unique_ptr<SpeakerSink> OpenSilence();

}  // namespace tuneplay::sound
