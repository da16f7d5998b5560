// The word file through the file interface: any bytes, read in blocks of any
// size, with a read or the close failing. The entries must be the lines of
// the file as a plain split gives them, whatever the block sizes, and a
// failure must be reported for the entry it cut short. Without the file,
// every entry stays a space.
#include <array>
#include <string>
#include <string_view>

#include "common/fuzz_input.h"
#include "common/fuzz_target.h"
#include "core/console.h"
#include "core/word_list.h"
#include "testing/fake_platform.h"

namespace {

using namespace versemill;

constexpr int kReadError = 5;
constexpr int kCloseError = 9;

// Line k of the file up to its CR, at most 15 characters, for every entry;
// the file ends at its first 1Ah. An entry without a line is empty.
std::array<std::string, kWordCount> SplitLines(std::string_view file) {
  file = file.substr(0, file.find('\x1A'));
  std::array<std::string, kWordCount> lines;
  for (std::string& line : lines) {
    const std::size_t cr = file.find('\r');
    line = std::string(file.substr(0, std::min<std::size_t>(cr, kMaxWordLength)));
    if (cr == std::string_view::npos) {
      file = {};
      continue;
    }
    file.remove_prefix(cr + 1);
    if (!file.empty() && file.front() == '\n') file.remove_prefix(1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ::fuzz::FuzzInput input(data, size);
  testing::FakePlatform platform;
  platform.maxBytesPerRead = input.Byte();
  platform.failingRead = input.Byte() % 8;
  platform.readError = kReadError;
  const std::uint8_t options = input.Byte();
  platform.closeError = (options & 1) == 0 ? 0 : kCloseError;
  const bool missing = (options & 2) != 0;
  if (!missing) platform.wordFile = input.Rest();

  Console console(platform);
  console.StartUp();
  WordList words;
  FillWordList(words);
  LoadWordList(words, console, platform);

  FUZZ_REQUIRE(platform.opens == 1, "one open");
  if (missing) {
    FUZZ_REQUIRE(platform.closes == 0 && platform.readRequestSizes.empty(),
                 "no read and no close without a file");
    FUZZ_REQUIRE(console.PendingFailure() == 0, "a missing file is no failure");
    for (int number = 1; number <= kWordCount; ++number)
      FUZZ_REQUIRE(words.Entry(number).View() == " ", "without a file every entry is a space");
    return 0;
  }
  FUZZ_REQUIRE(platform.closes == 1, "one close");
  const std::size_t fileSize = platform.wordFile->size();
  const std::size_t reads = platform.readRequestSizes.size();
  for (const std::size_t asked : platform.readRequestSizes)
    FUZZ_REQUIRE(asked >= 1 && asked <= kWordFileBufferSize, "a read asks for 1..1024 bytes");
  const std::size_t perRead =
      platform.maxBytesPerRead == 0 ? kWordFileBufferSize : platform.maxBytesPerRead;
  FUZZ_REQUIRE(reads <= fileSize / perRead + 2, "no read after the end of the file");

  const bool readFailed =
      platform.failingRead != 0 && reads >= static_cast<std::size_t>(platform.failingRead);
  const std::uint16_t expected = platform.closeError != 0 ? kCloseError
                                 : readFailed             ? kReadError
                                                          : 0;
  FUZZ_REQUIRE(console.PendingFailure() == expected, "the failure that happened is pending");

  const auto lines = SplitLines(*platform.wordFile);
  for (int number = 1; number <= kWordCount; ++number) {
    const std::string_view entry = words.Entry(number).View();
    FUZZ_REQUIRE(entry.size() <= kMaxWordLength, "an entry holds at most 15 characters");
    FUZZ_REQUIRE(entry.find('\r') == std::string_view::npos, "no CR in an entry");
    if (!readFailed)
      FUZZ_REQUIRE(entry == lines[number - 1], "entry k is line k of the file");
    else
      FUZZ_REQUIRE(lines[number - 1].starts_with(entry), "a cut entry is a prefix of its line");
  }
  return 0;
}
