#include "web_platform.h"

#include <emscripten.h>

#include <cerrno>
#include <string>

#include "common/cp437.h"
#include "screen_text.h"

// The page's side (versemill.js).
EM_JS(void, PageShowScreen, (const void* cells, int column, int row, const char* text), {
  Module.page.showScreen(HEAPU8.subarray(cells, cells + 4000), column, row, UTF8ToString(text));
});
EM_ASYNC_JS(void, PageNextKey, (), { await Module.page.nextKey(); });
EM_JS(void, PageBell, (), { Module.page.bell(); });
EM_JS(void, PageWriteOutput, (const char* text, int size),
      { Module.page.writeOutput(UTF8ToString(text, size)); });
EM_JS(void, PageExit, (int code), { Module.page.exit(code); });
EM_ASYNC_JS(void, PageHalt, (), { await new Promise(function(){}); });
// The word file the page chose: its size, or -1 when there is none.
EM_JS(int, PageWordFileSize, (),
      { return Module.page.wordFile ? Module.page.wordFile.length : -1; });
EM_JS(void, PageCopyWordFile, (void* to, int offset, int size),
      { HEAPU8.set(Module.page.wordFile.subarray(offset, offset + size), to); });
// Hours, minutes, seconds and hundredths of the browser's local time, packed
// a byte each from the top.
EM_JS(int, PageTimeOfDay, (), {
  const now = new Date();
  return (now.getHours() << 24) | (now.getMinutes() << 16) | (now.getSeconds() << 8) |
         Math.floor(now.getMilliseconds() / 10);
});

namespace versemill::web {

static_assert(sizeof(TextScreen::cells) == 4000, "80 x 25 cells of character and attribute");

void WebPlatform::Show() {
  const auto* cells = reinterpret_cast<const std::uint8_t*>(screen_.cells.data());
  const std::string text = ::web::ScreenText(std::span<const std::uint8_t, 4000>(cells, 4000));
  PageShowScreen(cells, screen_.cursorColumn, screen_.cursorRow, text.c_str());
}

void WebPlatform::TypeKey(std::span<const std::uint8_t> bytes) {
  std::vector<host::KeyEvent> events;
  decoder_.Feed(bytes, events);
  // A key's bytes come in one piece: what is pending now is complete.
  if (decoder_.Pending()) decoder_.Timeout(events);
  for (const host::KeyEvent& event : events) {
    if (event.isBreak) {
      breakPending_ = true;
    } else {
      keys_.push_back(event.key);
    }
  }
}

KeyPress WebPlatform::WaitKey() {
  for (;;) {
    if (breakPending_) return KeyPress{0, 0};
    if (!keys_.empty()) {
      const KeyPress key = keys_.front();
      keys_.pop_front();
      return key;
    }
    Show();
    PageNextKey();
  }
}

bool WebPlatform::TakeBreak() {
  const bool pending = breakPending_;
  breakPending_ = false;
  return pending;
}

void WebPlatform::DiscardKeys() {
  keys_.clear();
  decoder_.Reset();
}

void WebPlatform::Bell() { PageBell(); }

TimeOfDay WebPlatform::ReadTimeOfDay() {
  const auto packed = static_cast<std::uint32_t>(PageTimeOfDay());
  return TimeOfDay{static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
                   static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
}

int WebPlatform::OpenWordFile() {
  if (PageWordFileSize() < 0) return ENOENT;
  wordFileOpen_ = true;
  wordFileOffset_ = 0;
  return 0;
}

int WebPlatform::ReadWordFile(std::span<std::uint8_t> buffer, std::size_t& bytesRead) {
  bytesRead = 0;
  if (!wordFileOpen_) return EBADF;
  const auto size = static_cast<std::size_t>(PageWordFileSize());
  const std::size_t left = size > wordFileOffset_ ? size - wordFileOffset_ : 0;
  bytesRead = left < buffer.size() ? left : buffer.size();
  PageCopyWordFile(buffer.data(), static_cast<int>(wordFileOffset_), static_cast<int>(bytesRead));
  wordFileOffset_ += bytesRead;
  return 0;
}

int WebPlatform::CloseWordFile() {
  if (!wordFileOpen_) return EBADF;
  wordFileOpen_ = false;
  return 0;
}

void WebPlatform::WriteStandardOutput(std::string_view bytes) {
  // Control codes (the line end) act as they do on a terminal; every other
  // byte shows its code page 437 glyph.
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20) {
      text += c;
    } else {
      cp437::AppendUtf8(text, byte);
    }
  }
  PageWriteOutput(text.data(), static_cast<int>(text.size()));
}

void WebPlatform::Exit(int code) {
  Show();
  PageExit(code & 0xFF);
  // The run is over: it waits for nothing and is dropped by the page. Leaving
  // through the runtime's exit instead would throw from a resumed wait, which
  // the browser logs as an uncaught error.
  for (;;) PageHalt();
}

}  // namespace versemill::web
