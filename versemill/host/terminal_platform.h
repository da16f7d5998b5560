#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/key_reader.h"
#include "common/terminal_session.h"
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
// One instance for the process, on the shared terminal session and its
// signal policy: SIGINT is the break, SIGWINCH and a continue after a stop
// redraw, the ending signals put the terminal back and end the program.
// A screen left cleared at the end is cleared in the terminal's own default
// colours, so that a light-themed terminal is not left black.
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
  int OpenWordFile() override;
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override;
  int CloseWordFile() override { return wordFile_.Close(); }
  void WriteStandardOutput(std::string_view bytes) override;
  [[noreturn]] void Exit(int code) override;

 private:
  TerminalPlatform(int ttyFd, std::unique_ptr<terminal::Session> session, ColourMode colourMode,
                   GlyphMode glyphMode);

  bool BreakPending() const;
  // Reads one key from the terminal, waiting up to timeoutMs (-1: no limit,
  // 0: not at all) for it; also takes note of breaks, resizes and continues.
  void CollectInput(int timeoutMs);
  void TakeKey(const terminal::Key& key);
  void HandleNotices();
  // Brings the terminal up to date: the screen's changes, or the notice that
  // the terminal is too small.
  void Show();
  // The last clearing in the terminal's default colours, when the screen
  // is a cleared one; false when it is not.
  bool ClearInDefaultColours();
  void WriteTerminal(std::string_view bytes);
  void PublishRestoreBytes();
  void Leave();

  int ttyFd_;
  std::unique_ptr<terminal::Session> session_;
  TextScreen screen_;
  ScreenRenderer renderer_;
  terminal::KeyReader reader_;
  KeyDecoder decoder_;
  std::deque<KeyPress> keys_;
  WordFile wordFile_{WordFileFolders(ExecutablePath())};
  bool breakTyped_ = false;   // Ctrl-C read from the terminal, not yet taken
  bool interrupted_ = false;  // a SIGINT not yet taken
  bool terminalGone_ = false;
  bool tooSmall_ = false;
  bool resized_ = false;  // the size is to be looked at again
  bool noticeShown_ = false;
  bool screenDrawn_ = false;
  bool stdoutOnTerminal_ = false;  // the report went to the terminal itself
  int columns_ = 0;
  int rows_ = 0;
  std::size_t readSinceShown_ = 0;  // word-file bytes read since it was opened or shown
};

}  // namespace versemill::host
