// versemill in a web page: the core's program on the canvas host.
#include <emscripten.h>

#include <cstdint>
#include <span>

#include "core/program.h"
#include "web_platform.h"

namespace {

// The one platform of the run, reachable from the page's key handler while
// the run awaits a key.
versemill::web::WebPlatform platform;

}  // namespace

// The bytes a terminal sends for one key press, at `bytes`.
extern "C" EMSCRIPTEN_KEEPALIVE void versemill_type_key(const std::uint8_t* bytes, int size) {
  platform.TypeKey(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)));
}

int main() { versemill::RunVersemill(platform); }
