// tuneplay in a web page: the player on the web machine, with the song the
// page hands over (the shipped song's source, or a song program or song
// source the user opened).
#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/song_program.h"
#include "tool/song_source.h"
#include "web_machine.h"

EM_JS(int, PageSongSize, (), { return Module.page.song.length; });
EM_JS(void, PageCopySong, (void* to), { HEAPU8.set(Module.page.song, to); });
EM_JS(void, PageSongProblem, (const char* text), { Module.page.problem(UTF8ToString(text)); });
EM_JS(void, PageExit, (int code), { Module.page.exit(code); });

namespace {

// The one machine of the run, reachable from the page's key handler while
// the run sleeps.
tuneplay::web::WebMachine machine;

bool IsElf(const std::vector<std::uint8_t>& file) {
  return file.size() >= 4 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F';
}

// The song block of the page's file, or an empty one with the reason told
// to the page.
std::vector<std::uint8_t> SongBlock() {
  std::vector<std::uint8_t> file(static_cast<std::size_t>(PageSongSize()));
  PageCopySong(file.data());
  std::string problem;
  std::vector<std::uint8_t> block;
  if (IsElf(file)) {
    if (const auto program = tuneplay::tool::SplitSongProgram(file)) {
      block.assign(program->block.begin(), program->block.end());
    } else {
      problem = "not a 64-bit ELF program";
    }
  } else {
    auto parsed = tuneplay::tool::ParseSongSource(
        std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    if (parsed.error) {
      problem = "line " + std::to_string(parsed.error->line) + ": " + parsed.error->message;
    } else {
      block = std::move(parsed.block);
    }
  }
  if (problem.empty()) {
    if (const auto unusable = tuneplay::tool::CheckBlock(block)) {
      problem = "its song block is unusable: " + *unusable;
    }
  }
  if (!problem.empty()) {
    PageSongProblem(problem.c_str());
    block.clear();
  }
  return block;
}

}  // namespace

// The bytes a terminal sends for one key press, at `bytes`.
extern "C" EMSCRIPTEN_KEEPALIVE void tuneplay_type_key(const std::uint8_t* bytes, int size) {
  machine.TypeKey(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)));
}

int main() {
  const std::vector<std::uint8_t> block = SongBlock();
  if (block.empty()) return 1;
  const std::uint8_t code = tuneplay::PlayOnVirtualMachine(tuneplay::SongView(block), machine);
  machine.FinishSound();
  PageExit(code);
  return code;
}
