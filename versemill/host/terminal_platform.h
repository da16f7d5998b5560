#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "host/key_decoder.h"
#include "host/screen_renderer.h"
#include "host/word_file.h"

namespace versemill::host {

// The Linux terminal host: shows the 80 x 25 screen in the top-left corner of
// the controlling terminal (/dev/tty, whatever standard input and output
// are), reads keys from it in raw mode, and gives it back as it found it on
// every way out, leaving the final screen on it.
//
// One instance for the process: it installs signal handlers (SIGINT is the
// break; SIGWINCH redraws; SIGTSTP/SIGCONT give the terminal back and take it
// again; SIGTERM, SIGHUP, SIGQUIT and the crash signals restore the terminal
// and then take their default action).
class TerminalPlatform final : public Platform {
 public:
  // Opens the controlling terminal and takes it over. On failure (no
  // controlling terminal, one smaller than 80 x 25) returns nullptr and a
  // one-line message for standard error; the terminal is not touched then.
  static std::unique_ptr<TerminalPlatform> Start(std::string& message);
  ~TerminalPlatform() override;

  TextScreen& Screen() override { return screen_; }
  std::uint8_t StartupAttribute() override { return 0x07; }
  KeyPress WaitKey() override;
  bool TakeBreak() override;
  void DiscardKeys() override;
  void Bell() override;
  TimeOfDay ReadTimeOfDay() override;
  int OpenWordFile() override { return wordFile_.Open(); }
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override {
    return wordFile_.Read(buffer, bytesRead);
  }
  int CloseWordFile() override { return wordFile_.Close(); }
  void WriteStandardOutput(std::string_view bytes) override;
  [[noreturn]] void Exit(int code) override;

 private:
  TerminalPlatform(int ttyFd, ColourMode colourMode, GlyphMode glyphMode);

  bool BreakPending() const;
  // Reads what the terminal has sent, waiting up to timeoutMs (-1: no limit,
  // 0: not at all); also takes note of resizes and continues.
  void CollectInput(int timeoutMs);
  void TakeEvents(const std::vector<KeyEvent>& events);
  void HandleNotices();
  // Brings the terminal up to date: the screen's changes, or the notice that
  // the terminal is too small.
  void Show();
  void WriteTerminal(std::string_view bytes);
  void PublishRestoreBytes();
  void Leave();

  int ttyFd_;
  TextScreen screen_;
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<KeyPress> keys_;
  WordFile wordFile_;
  bool breakTyped_ = false;  // Ctrl-C read from the terminal, not yet taken
  int interruptsSeen_ = 0;   // SIGINTs already taken
  bool terminalGone_ = false;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  bool screenDrawn_ = false;
  bool stdoutOnTerminal_ = false;  // the report went to the terminal itself
  int columns_ = 0;
  int rows_ = 0;
};

}  // namespace versemill::host
