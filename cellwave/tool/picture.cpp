// cellwave's pictures outside a run on screen, made by the core itself:
//   cellwave_picture icon SIZE FILE     the menu icon, a SIZE x SIZE PNG of
//                                       the field's middle at one moment
//   cellwave_picture hashes TICK COUNT  for the tests: a 64-bit FNV-1a hash
//                                       (hexadecimal, one line each) of the
//                                       RGB picture of generations 1..COUNT
//                                       from start value TICK
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/png_image.h"
#include "core/dac.h"
#include "core/frame_pixels.h"
#include "core/palette.h"
#include "core/program.h"

namespace {

// The icon: the run from the noon start value, whose waves fill the field
// within a few seconds, at generation 420 (6 s at 70 a second).
constexpr std::uint16_t kIconTick = 89;
constexpr int kIconGeneration = 420;
// The middle square of the field that the icon shows.
constexpr int kIconSide = 100;

// The core's run with the frames handed to `shown` and a key after `count`.
class PicturePlatform final : public cellwave::Platform {
 public:
  using Shown = std::function<void(int generation, const std::vector<std::uint32_t>& rgb)>;
  PicturePlatform(std::uint16_t tick, int count, Shown shown)
      : tick_(tick), count_(count), shown_(std::move(shown)) {}

  std::uint16_t ReadTickCount() override { return tick_; }
  void SetVideoMode(std::uint8_t mode) override {
    if (mode == cellwave::kGraphicsMode) frame_.fill(0);
  }
  void WriteDacIndex(std::uint8_t index) override { dac_.WriteIndex(index); }
  void WriteDacData(std::uint8_t level) override { dac_.WriteData(level); }
  std::span<std::uint8_t, cellwave::kFrameBytes> Frame() override { return frame_; }
  bool KeyWaiting() override {
    ++generation_;
    cellwave::ExpandFrame(frame_, cellwave::ToRgbPalette(dac_), pixels_);
    rgb_.assign(pixels_.begin(), pixels_.end());
    shown_(generation_, rgb_);
    return generation_ >= count_;
  }
  std::uint16_t TakeKey() override { return 0; }
  void Exit(std::uint8_t) override {}

 private:
  std::uint16_t tick_;
  int count_;
  Shown shown_;
  int generation_ = 0;
  cellwave::Dac dac_;
  std::array<std::uint8_t, cellwave::kFrameBytes> frame_{};
  std::array<std::uint32_t, cellwave::kFrameBytes> pixels_{};
  std::vector<std::uint32_t> rgb_;
};

bool ReadNumber(std::string_view text, int low, int high, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int Icon(int size, const char* file) {
  std::vector<std::uint8_t> rgb;
  PicturePlatform platform(
      kIconTick, kIconGeneration, [&](int generation, const std::vector<std::uint32_t>& pixels) {
        if (generation != kIconGeneration) return;
        const int left = cellwave::kFieldLeft + (160 - kIconSide) / 2;
        const int top = cellwave::kFieldTop;
        for (int y = 0; y < size; ++y) {
          for (int x = 0; x < size; ++x) {
            const int sx = left + (2 * x + 1) * kIconSide / (2 * size);
            const int sy = top + (2 * y + 1) * kIconSide / (2 * size);
            const std::uint32_t pixel =
                pixels[static_cast<std::size_t>(sy * cellwave::kScreenWidth + sx)];
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
            rgb.push_back(static_cast<std::uint8_t>(pixel));
          }
        }
      });
  cellwave::Run(platform);
  return png_image::WriteRgbFile(file, size, size, rgb, "cellwave_picture") ? 0 : 1;
}

int Hashes(int tick, int count) {
  std::string lines;
  PicturePlatform platform(
      static_cast<std::uint16_t>(tick), count, [&](int, const std::vector<std::uint32_t>& pixels) {
        std::uint64_t hash = 0xCBF29CE484222325u;
        for (const std::uint32_t pixel : pixels) {
          for (const int shift : {16, 8, 0}) {
            hash ^= (pixel >> shift) & 0xFF;
            hash *= 0x100000001B3u;
          }
        }
        char line[24];
        std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(hash));
        lines += line;
      });
  cellwave::Run(platform);
  return std::fwrite(lines.data(), 1, lines.size(), stdout) == lines.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 0;
  int second = 0;
  if (argc == 4 && std::string_view(argv[1]) == "icon" && ReadNumber(argv[2], 16, 1024, first))
    return Icon(first, argv[3]);
  if (argc == 4 && std::string_view(argv[1]) == "hashes" && ReadNumber(argv[2], 0, 65535, first) &&
      ReadNumber(argv[3], 1, 100000, second))
    return Hashes(first, second);
  std::fputs("usage: cellwave_picture icon SIZE FILE | hashes TICK COUNT\n", stderr);
  return 2;
}
