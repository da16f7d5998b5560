#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "host/key_decoder.h"

namespace versemill::web {

// The text screen on the page's canvas. Keys come from the page as the bytes
// a terminal would send for them and go through the Linux host's decoder, so
// that every key has the same PC codes as in a terminal. The word file is a
// copy of bytes the page chose (the shipped file, or one the user opened);
// standard output is a box below the screen. Waiting for a key awaits the
// page's promise through Asyncify: the page goes on meanwhile.
class WebPlatform final : public Platform {
 public:
  TextScreen& Screen() override { return screen_; }
  std::uint8_t StartupAttribute() override { return 0x07; }
  KeyPress WaitKey() override;
  bool TakeBreak() override;
  void DiscardKeys() override;
  void Bell() override;
  TimeOfDay ReadTimeOfDay() override;
  int OpenWordFile() override;
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override;
  int CloseWordFile() override;
  void WriteStandardOutput(std::string_view bytes) override;
  [[noreturn]] void Exit(int code) override;

  // The bytes of one key press from the page, all at once.
  void TypeKey(std::span<const std::uint8_t> bytes);

 private:
  void Show();

  TextScreen screen_;
  host::KeyDecoder decoder_;
  std::deque<KeyPress> keys_;
  bool breakPending_ = false;
  bool wordFileOpen_ = false;
  std::size_t wordFileOffset_ = 0;
};

}  // namespace versemill::web
