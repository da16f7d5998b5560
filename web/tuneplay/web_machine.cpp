/*
 * Runs the virtual machine in step with the page's sound. Loop passes advance machine time, and
 * from time to time Pace sends the samples that are ready, shows a changed screen, and sleeps
 * while the machine is too far ahead of playback. Screen calls only set a flag, so several changes
 * between two checks cost one redraw. Once the player has returned, FinishSound sends what is left
 * and waits for it to be played.
 */
#include "web_machine.h"

#include <emscripten.h>

#include <string>

#include "common/key_reader.h"
#include "screen_text.h"

// The page's side (tuneplay.js).
EM_JS(void, PageShowScreen, (const void* cells, int column, int row, const char* text), {
  Module.page.showScreen(HEAPU8.subarray(cells, cells + 4000), column, row, UTF8ToString(text));
});
// The shift turns a byte address into a float index; slice copies, because the next Send reuses
// the buffer.
EM_JS(void, PageSound, (const float* samples, int count),
      { Module.page.sound(HEAPF32.slice(samples >> 2, (samples >> 2) + count)); });
// Samples the page has played so far.
EM_JS(double, PagePlayedSamples, (), { return Module.page.playedSamples(); });
EM_ASYNC_JS(void, PageSoundEnd, (), { await Module.page.soundEnd(); });

namespace tuneplay::web {
static_assert(sizeof(VirtualMachine::Screen) == 4000, "80 x 25 cells of character and attribute");

WebMachine::WebMachine() { ConnectSink(this); }

void WebMachine::LoopPasses(std::uint32_t passes) {
  VirtualMachine::LoopPasses(passes);
  if (NowNs() >= nextCheckNs_) {
    nextCheckNs_ = NowNs() + kCheckEveryNs;
    Pace();
  }
}

void WebMachine::Pace() {
  const std::int64_t ready = renderer_.SamplesReady(NowNs());
  if (ready >= kBlockSamples) Send(ready);
  if (screenChanged_) ShowScreen();
  const auto ahead = [this] {
    const auto played = static_cast<std::int64_t>(PagePlayedSamples());
    return NowNs() - played * 1'000'000'000 / sound::SpeakerRenderer::kSampleRate;
  };
  // Machine time stands still here while playback catches up. With 100 ms played at machine time
  // 190 ms, the lead is 90 ms, over the 80 allowed, so it sleeps 90 - 55 = 35 ms and measures
  // again.
  while (ahead() > kLeadNs) {
    emscripten_sleep(static_cast<unsigned>((ahead() - kResumeNs) / 1'000'000));
  }
}

void WebMachine::Send(std::int64_t samples) {
  if (samples <= 0) return;
  samples_.resize(static_cast<std::size_t>(samples));
  renderer_.Render(samples_.data(), samples_.size());
  PageSound(samples_.data(), static_cast<int>(samples_.size()));
}

void WebMachine::ShowScreen() {
  screenChanged_ = false;
  const auto* cells = reinterpret_cast<const std::uint8_t*>(&ScreenCells());
  const std::string text = ::web::ScreenText(std::span<const std::uint8_t, 4000>(cells, 4000));
  PageShowScreen(cells, Cursor().column + 1, Cursor().row + 1, text.c_str());
}

void WebMachine::BlankWindow(std::uint8_t attribute, std::uint8_t topRow, std::uint8_t leftColumn,
                             std::uint8_t bottomRow, std::uint8_t rightColumn) {
  VirtualMachine::BlankWindow(attribute, topRow, leftColumn, bottomRow, rightColumn);
  screenChanged_ = true;
}

void WebMachine::SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  VirtualMachine::SetCursorPosition(page, row, column);
  screenChanged_ = true;
}

void WebMachine::DisplayString(std::span<const std::uint8_t> text) {
  VirtualMachine::DisplayString(text);
  screenChanged_ = true;
}

void WebMachine::TypeKey(std::span<const std::uint8_t> bytes) {
  for (const terminal::Key& key : terminal::KeysOf(bytes, true))
    ScriptKey(NowNs(), terminal::CharacterCodeOfKey(key, true));
}

// Only samples past the renderer's position go out, even less than a block.
void WebMachine::Finish(std::int64_t endNs) {
  // With the sound's decay after the end, as in a file and from a speaker.
  Send(sound::SpeakerRenderer::SamplesBefore(endNs + sound::SpeakerRenderer::kEndDecayNs) -
       renderer_.Position());
}

void WebMachine::FinishSound() {
  Finish(NowNs());
  if (screenChanged_) ShowScreen();
  PageSoundEnd();
}

}  // namespace tuneplay::web
