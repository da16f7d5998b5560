#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/speaker_renderer.h"
#include "sound/speaker_sink.h"
#include "vm/virtual_machine.h"

namespace tuneplay::web {

// The player's PC in a web page: the virtual PC that `tunesmith wav` plays
// on (its loop passes and timer ticks in machine time), with its speaker
// writes rendered by the same band-limited renderer and handed to the page's
// AudioWorklet, and the machine held back to a little ahead of what the page
// has played: when it has rendered far enough it sleeps (Asyncify) and the
// page goes on. Its screen is shown on the page at each such pause.
class WebMachine final : public VirtualMachine, private sound::SpeakerSink {
 public:
  // How far the machine's present may run ahead of what the page has
  // played, and how far back it lets that come before it runs on: a key
  // reaches the machine at its present, so this lead is all the time a key
  // waits beyond the song's own tone. The worklet begins once
  // SpeakerFeed.START_SAMPLES are queued, which must fit in the lead.
  static constexpr std::int64_t kLeadNs = 80'000'000;
  static constexpr std::int64_t kResumeNs = 55'000'000;
  // How often (in machine time) the machine checks.
  static constexpr std::int64_t kCheckEveryNs = 5'000'000;
  // The sound goes to the page in blocks of at least this many samples
  // (10 ms), the last one excepted.
  static constexpr std::int64_t kBlockSamples = 480;

  WebMachine();

  void LoopPasses(std::uint32_t passes) override;
  void BlankWindow(std::uint8_t attribute, std::uint8_t topRow, std::uint8_t leftColumn,
                   std::uint8_t bottomRow, std::uint8_t rightColumn) override;
  void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void DisplayString(std::span<const std::uint8_t> text) override;

  // The bytes a terminal sends for one key press, arriving now.
  void TypeKey(std::span<const std::uint8_t> bytes);
  // After the player has ended: the sound up to the machine's last moment,
  // played to its end.
  void FinishSound();

 private:
  // sound::SpeakerSink
  void Write(const sound::PortEvent& event) override { renderer_.Write(event); }
  void Finish(std::int64_t endNs) override;

  void Pace();
  void ShowScreen();
  void Send(std::int64_t samples);

  sound::SpeakerRenderer renderer_;
  std::vector<float> samples_;
  std::int64_t nextCheckNs_ = 0;
  bool screenChanged_ = false;
};

}  // namespace tuneplay::web
