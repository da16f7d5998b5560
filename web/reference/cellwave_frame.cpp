// The Linux core's picture after a number of generations from a given start
// value, as a binary PPM on standard output: what the browser test compares
// the page's canvas with.
//   cellwave_frame <tick count> <generation>
#include <cstdio>
#include <cstdlib>

#include "core/program.h"
#include "host_base.h"

namespace {

class FrameAtGeneration final : public cellwave::HostBase {
 public:
  FrameAtGeneration(std::uint16_t tick, long generation) : tick_(tick), generation_(generation) {}

  std::uint16_t ReadTickCount() override { return tick_; }
  void SetVideoMode(std::uint8_t mode) override {
    if (mode == cellwave::kGraphicsMode) ClearFrame();
  }
  // The frame shown at this call is generation `shown_`; the run stops at
  // the one asked for.
  bool KeyWaiting() override {
    if (++shown_ < generation_) return false;
    RefreshPalette();
    cellwave::ExpandFrame(Frame(), Palette(), pixels_);
    return true;
  }
  std::uint16_t TakeKey() override { return 0x011B; }

  void Write() const {
    std::printf("P6\n%d %d\n255\n", cellwave::kScreenWidth, cellwave::kScreenHeight);
    for (const std::uint32_t rgb : pixels_) {
      std::putchar(static_cast<int>(rgb >> 16 & 0xFF));
      std::putchar(static_cast<int>(rgb >> 8 & 0xFF));
      std::putchar(static_cast<int>(rgb & 0xFF));
    }
  }

 private:
  std::uint16_t tick_;
  long generation_;
  long shown_ = 0;
  std::array<std::uint32_t, cellwave::kFrameBytes> pixels_{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cellwave_frame <tick count> <generation>\n");
    return 2;
  }
  const long generation = std::strtol(argv[2], nullptr, 10);
  if (generation < 1) {
    std::fprintf(stderr, "cellwave_frame: the generation counts from 1\n");
    return 2;
  }
  FrameAtGeneration host(static_cast<std::uint16_t>(std::strtoul(argv[1], nullptr, 10)),
                         generation);
  cellwave::Run(host);
  host.Write();
  return 0;
}
