// tuneplay: plays the song block behind its own executable image.
#include <clocale>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "common/terminal_recovery.h"
#include "core/elf_image.h"
#include "host/file_bytes.h"
#include "host/live_play.h"

namespace {

// The block rides directly behind the ELF image proper and runs to the end
// of the file. Without one the block is empty and nothing plays.
std::span<const std::uint8_t> OwnSongBlock(const std::vector<std::uint8_t>& image) {
  const auto end = tuneplay::FindElfImageEnd(image);
  if (!end) return {};
  return std::span<const std::uint8_t>(image).subspan(*end);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tuneplay;
  constexpr const char* kUsage =
      "usage: tuneplay\n"
      "       tuneplay --reset-terminal\n"
      "Plays the song stored in the program on the sound card, as the PC speaker\n"
      "would; the song may show its title and may let a key stop it.\n"
      "Songs are made with tunesmith.\n"
      "--reset-terminal, typed after a kill -9 left the terminal broken, puts back\n"
      "the settings and screen it had before the program.\n";
  if (const auto exitCode = program_info::Answer(argc, argv, "tuneplay", kUsage)) return *exitCode;
  if (const auto exitCode = terminal::AnswerReset(argc, argv, "tuneplay")) return *exitCode;
  std::setlocale(LC_CTYPE, "");  // for the UTF-8 decision only
  // An image that cannot be read (installed execute-only, mode 711) has no
  // song to play: say so rather than end silently.
  std::vector<std::uint8_t> image;
  std::string whyNot;
  if (!ReadFileBytes("/proc/self/exe", kMostSongProgramBytes, image, whyNot)) {
    std::fprintf(stderr, "tuneplay: cannot read its own program file to find the song (%s)\n",
                 whyNot.c_str());
    return 1;
  }
  return PlayLive(SongView(OwnSongBlock(image)));
}
