// cellwave in a web page: the core's run on the canvas host.
#include <emscripten.h>

#include "core/program.h"
#include "web_host.h"

namespace {

// The one host of the run, reachable from the page's key handler while the
// run sleeps between frames.
cellwave::WebHost host;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void cellwave_press_key(int key) {
  host.PressKey(static_cast<std::uint16_t>(key));
}

extern "C" EMSCRIPTEN_KEEPALIVE void cellwave_pause(int paused) { host.SetPaused(paused != 0); }

int main() {
  cellwave::Run(host);
  return host.ExitCode();
}
