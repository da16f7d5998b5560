// The whole versemill core on the fake platform: a word file of any bytes
// (or none, or one whose read or close fails), the clock, and up to 64 keys
// and breaks. The run must end only in the ways the program ends, with the
// screen's cursor on the screen and the report only for a failure.
#include <string>

#include "common/fuzz_input.h"
#include "common/fuzz_target.h"
#include "core/program.h"
#include "testing/fake_platform.h"

namespace {

using namespace versemill;

constexpr int kMostKeys = 64;
constexpr std::uint8_t kBreakMark = 0xFF;  // character and scan code FFh: a break
constexpr int kReadError = 5;
constexpr int kCloseError = 9;

bool CursorOnScreen(const TextScreen& screen) {
  return screen.cursorColumn >= 1 && screen.cursorColumn <= kColumns && screen.cursorRow >= 1 &&
         screen.cursorRow <= kRows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ::fuzz::FuzzInput input(data, size);
  testing::FakePlatform platform(input.Byte());
  const std::uint8_t options = input.Byte();
  platform.failingRead = options & 3;
  platform.readError = kReadError;
  platform.closeError = (options & 4) != 0 ? kCloseError : 0;
  platform.breakPending = (options & 8) != 0;
  platform.maxBytesPerRead = input.Byte();
  platform.time = {
      static_cast<std::uint8_t>(input.Byte() % 24), static_cast<std::uint8_t>(input.Byte() % 60),
      static_cast<std::uint8_t>(input.Byte() % 60), static_cast<std::uint8_t>(input.Byte() % 100)};
  const int keys = input.Byte() % (kMostKeys + 1);
  bool quitKey = false;
  bool breakKey = platform.breakPending;
  for (int i = 0; i < keys; ++i) {
    const std::uint8_t character = input.Byte();
    const std::uint8_t scanCode = input.Byte();
    if (character == kBreakMark && scanCode == kBreakMark) {
      platform.PressBreak();
      breakKey = true;
    } else {
      platform.PressKey(character, scanCode);
      // A key without a character gives its scan code as the next one.
      const std::uint8_t read = character == 0 ? scanCode : character;
      quitKey = quitKey || read == 'q' || read == 'Q';
    }
  }
  if ((options & 16) == 0) platform.wordFile = input.Rest();

  bool exited = false;
  try {
    RunVersemill(platform);
  } catch (const testing::ProgramExit&) {
    exited = true;
  } catch (const testing::KeysExhausted&) {
  }

  FUZZ_REQUIRE(platform.waitKeyCalls <= keys + 1, "one wait for each key, and one more");
  FUZZ_REQUIRE(platform.opens == 1, "the word file is opened once");
  FUZZ_REQUIRE(platform.closes == (platform.wordFile ? 1 : 0), "closed once, when opened");
  for (const TextScreen& shown : platform.shownScreens)
    FUZZ_REQUIRE(CursorOnScreen(shown), "the cursor stays on the screen");
  FUZZ_REQUIRE(CursorOnScreen(platform.screen), "the cursor stays on the screen");
  if (!exited) return 0;

  const int code = *platform.exitCode;
  const bool failed = code == kReadError || code == kCloseError;
  FUZZ_REQUIRE(code == 0 || code == 255 || failed, "exit 0, 255 or a failure code");
  FUZZ_REQUIRE(code != 0 || quitKey, "exit 0 only after Q");
  FUZZ_REQUIRE(code != 255 || breakKey, "exit 255 only after a break");
  FUZZ_REQUIRE(failed == !platform.standardOutput.empty(), "the report only for a failure");
  if (failed) {
    FUZZ_REQUIRE(platform.standardOutput.starts_with("Runtime error 00") &&
                     platform.standardOutput.ends_with(".\r\n") &&
                     platform.standardOutput.size() == 33,
                 "the report is one line: Runtime error NNN at OOOO:EEEE.");
  }
  return 0;
}
