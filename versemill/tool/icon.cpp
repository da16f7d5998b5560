// versemill's menu icon, made at build time from the program's own screen:
//   versemill_icon <folder with haiku.dat> <PNG file>
// The core runs on a screen nobody sees with a fixed clock and two key
// presses; the verse window and its surround are then drawn small, each
// character cell as its background with a bar of its foreground where it
// holds a glyph, so the verses read as lines of ink on the grey block.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "core/program.h"
#include "host/colours.h"
#include "host/word_file.h"

namespace {

using namespace versemill;

constexpr int kSide = 128;
// The part of the screen shown: the verse window and a cell around it.
constexpr int kLeft = kVerseWindow.left - 1;
constexpr int kTop = kVerseWindow.top - 1;
constexpr int kColumnsShown = kVerseWindow.right - kVerseWindow.left + 3;
constexpr int kRowsShown = kVerseWindow.bottom - kVerseWindow.top + 3;
constexpr int kCellWidth = 2;
constexpr int kCellHeight = 7;
constexpr int kKeys = 2;

class IconPlatform final : public Platform {
 public:
  IconPlatform(const std::string& folder, std::string out)
      : wordFile_({folder}), out_(std::move(out)) {}

  TextScreen& Screen() override { return screen_; }
  std::uint8_t StartupAttribute() override { return 0x07; }
  KeyPress WaitKey() override {
    if (pressed_++ == kKeys) Exit(Draw());
    return KeyPress{' ', 0x39};
  }
  bool TakeBreak() override { return false; }
  void DiscardKeys() override {}
  void Bell() override {}
  // A fixed moment, so that the icon is the same at every build.
  TimeOfDay ReadTimeOfDay() override {
    return TimeOfDay{12, 34, 56, static_cast<std::uint8_t>(pressed_)};
  }
  int OpenWordFile() override { return wordFile_.Open(); }
  int ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) override {
    return wordFile_.Read(buffer, bytesRead);
  }
  int CloseWordFile() override { return wordFile_.Close(); }
  void WriteStandardOutput(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
  [[noreturn]] void Exit(int code) override { _exit(code); }

 private:
  // The PNG; 0 when it was written.
  int Draw() const {
    std::vector<std::uint8_t> rgb(3 * kSide * kSide, 0);
    const int x0 = (kSide - kColumnsShown * kCellWidth) / 2;
    const int y0 = (kSide - kRowsShown * kCellHeight) / 2;
    for (int row = 0; row < kRowsShown; ++row) {
      for (int column = 0; column < kColumnsShown; ++column) {
        const Cell cell = screen_.At(kLeft + column, kTop + row);
        const bool glyph = cell.character != ' ' && cell.character != 0;
        for (int dy = 0; dy < kCellHeight; ++dy) {
          const bool ink = glyph && dy >= 2 && dy <= 5;
          const std::uint32_t colour =
              host::kVgaPalette[ink ? cell.attribute & 0x0F : (cell.attribute >> 4) & 0x07];
          for (int dx = 0; dx < kCellWidth; ++dx) {
            const int x = x0 + column * kCellWidth + dx;
            const int y = y0 + row * kCellHeight + dy;
            std::uint8_t* pixel = &rgb[3 * (y * kSide + x)];
            pixel[0] = static_cast<std::uint8_t>(colour >> 16);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour);
          }
        }
      }
    }
    return png_image::WriteRgbFile(out_, kSide, kSide, rgb, "versemill_icon") ? 0 : 1;
  }

  TextScreen screen_;
  host::WordFile wordFile_;
  std::string out_;
  int pressed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: versemill_icon <folder with haiku.dat> <PNG file>\n", stderr);
    return 2;
  }
  IconPlatform platform(argv[1], argv[2]);
  RunVersemill(platform);
}
