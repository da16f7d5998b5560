#pragma once

#include <string_view>

#include "core/articles.h"
#include "core/console.h"
#include "core/platform.h"
#include "core/verse.h"
#include "core/word_list.h"

namespace versemill {

// THE PROGRAM ENTRY that the host's main() calls, once, with its platform:
//
//     int main() { LinuxPlatform platform; versemill::RunVersemill(platform); }
//
// Runs versemill from its start to its end and always ends through
// platform.Exit(code): 0 after Q, 255 after a break, or the failure code of
// the word file. It never returns.
[[noreturn]] void RunVersemill(Platform& platform);

// Row 2's credit, beside the title: exactly 27 characters.
inline constexpr std::string_view kCreditText = " verses milled under Linux ";
inline constexpr std::string_view kTitleText = " THE VERSEMILL ";
inline constexpr std::string_view kPromptText = " Press Q to Quit, Any key to display a Haiku ";
// The verse window, where every verse is written and scrolls up.
inline constexpr Window kVerseWindow{10, 5, 60, 20};

// All of the program's state for one run, and the steps of the run.
class Versemill {
 public:
  explicit Versemill(Platform& platform) : platform_(platform), console_(platform) {}

  // Console start-up, the word list filled with spaces, the screen, the file.
  void StartUp();
  // The title, credit and prompt in the outer window; the light grey block of
  // the verse window, which stays the active window, in black on light grey.
  void DrawScreen();
  // One key: Enter clears the verse window, Q or q asks to quit.
  void HandleKey();
  // Reseeds from the clock and draws the pattern number 1..4.
  int PickPattern();
  // One key and the verse it brings: the key, the pattern, three empty
  // lines and the verse.
  void AnswerKey();
  // A verse for every key, until one has been written after Q.
  void MainLoop();
  // Clears the screen to light grey on black and exits with 0.
  [[noreturn]] void End();

  Console& GetConsole() { return console_; }
  const WordList& Words() const { return wordList_; }
  bool QuitRequested() const { return quitRequested_; }

 private:
  Platform& platform_;
  Console console_;
  WordList wordList_;
  RandomSource randomSource_;
  LineBuffer lineBuffer_;
  bool quitRequested_ = false;
  int patternNumber_ = 1;
};

}  // namespace versemill
