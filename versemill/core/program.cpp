#include "core/program.h"

#include <cstdlib>

namespace versemill {

namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kEnter = 13;
constexpr std::string_view kBlockRow = "                                                  ";
static_assert(kBlockRow.size() == 50);

}  // namespace

void RunVersemill(Platform& platform) {
  // One run's state lives here, on the stack, for the whole run: nothing is
  // allocated.
  Versemill program(platform);
  program.StartUp();
  program.MainLoop();
  program.End();
}

void Versemill::StartUp() {
  console_.StartUp();
  FillWordList(wordList_);
  DrawScreen();
  LoadWordList(wordList_, console_, platform_);
}

void Versemill::DrawScreen() {
  console_.ClearWindow();  // the whole screen, in the start-up attribute
  console_.SetWindow(2, 2, 79, 24);
  console_.SetBackground(kLightGrey);
  console_.SetForeground(kBlack);
  console_.PlaceCursor(10, 1);
  console_.WriteLine(kTitleText);
  console_.PlaceCursor(33, 1);
  console_.WriteLine(kCreditText);
  console_.PlaceCursor(12, 22);
  console_.WriteLine(kPromptText);
  // The verse window is 51 x 16, but the block is 50 x 15: its last column and
  // row keep the start-up attribute until they scroll or are cleared.
  console_.SetWindow(kVerseWindow.left, kVerseWindow.top, kVerseWindow.right, kVerseWindow.bottom);
  for (int row = 0; row < 15; ++row) console_.WriteLine(kBlockRow);
  console_.SetBackground(kLightGrey);
  console_.SetForeground(kBlack);
}

void Versemill::HandleKey() {
  const std::uint8_t key = console_.GetKey();
  if (key == kEnter)
    console_.ClearWindow();
  else if (Console::UpperCase(key) == 'Q')
    quitRequested_ = true;
}

int Versemill::PickPattern() {
  randomSource_.Reseed(platform_);
  const int draw = randomSource_.Draw(4);
  return draw == 0 ? 4 : draw;
}

void Versemill::AnswerKey() {
  HandleKey();
  patternNumber_ = PickPattern();
  for (int i = 0; i < 3; ++i) console_.EndLine();
  WriteVerse(patternNumber_, console_, wordList_, randomSource_, lineBuffer_);
}

void Versemill::MainLoop() {
  do {
    AnswerKey();
  } while (!quitRequested_);
}

void Versemill::End() {
  console_.SetBackground(kBlack);
  console_.SetForeground(kLightGrey);
  console_.SetWindow(1, 1, kColumns, kRows);
  console_.ClearWindow();
  console_.ShutDown();
  platform_.Exit(0);
  std::abort();  // Exit never returns; this only tells the compiler so.
}

}  // namespace versemill
