/*
 * Plays the part of a terminal: Feed splits the bytes into text, control bytes and CSI sequences,
 * and Put, LineFeed, Csi and Sgr apply them to a shared cursor, rendition and grid. Input may be
 * cut at any byte: an unfinished sequence or character is kept in pending_ and put in front of the
 * next call's bytes. What the model does not understand is noted in errors_ and parsing goes on,
 * so a test can look at it afterwards.
 */
#include "terminal_model.h"

#include <charconv>

namespace versemill::host::testing {
namespace {

// Splits at the semicolons, an empty part counting as 0. Empty input thus gives {0} and "5;" gives
// {5, 0}. The result has at least one element, which Csi relies on when it reads p[0].
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = parameters.find(';', start);
    const std::string_view part = parameters.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    int value = 0;
    if (!part.empty()) std::from_chars(part.data(), part.data() + part.size(), value);
    numbers.push_back(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return numbers;
}

}  // namespace

void TerminalModel::Feed(std::string_view bytes) {
  std::string input = pending_ + std::string(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < input.size()) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte == 0x1B) {
      if (i + 1 >= input.size()) {
        pending_ = input.substr(i);
        return;
      }
      if (input[i + 1] != '[') {
        errors_.push_back("ESC not followed by [");
        i += 2;
        continue;
      }
      // Parameter and intermediate bytes run from 0x20 to 0x3F; the first byte outside that range
      // is the final one.
      std::size_t j = i + 2;
      while (j < input.size() && static_cast<unsigned char>(input[j]) >= 0x20 &&
             static_cast<unsigned char>(input[j]) <= 0x3F)
        ++j;
      if (j >= input.size()) {
        pending_ = input.substr(i);
        return;
      }
      Csi(std::string_view(input).substr(i + 2, j - i - 2), input[j]);
      i = j + 1;
    } else if (byte == '\r') {
      column_ = 1;
      pendingWrap_ = false;
      ++i;
    } else if (byte == '\n') {
      LineFeed();
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      errors_.push_back("control byte " + std::to_string(byte));
      ++i;
    } else if (byte < 0x80) {
      Put(byte);
      ++i;
    } else {
      const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length == 1) {
        errors_.push_back("stray UTF-8 continuation byte");
        ++i;
        continue;
      }
      if (i + length > input.size()) {
        pending_ = input.substr(i);
        return;
      }
      // The mask strips the length bits of the lead byte. For E2 98 BA the length is 3: E2 & 0x0F
      // is 2, then six bits from each following byte give 0x98 and 0x263A.
      char32_t codePoint = byte & (0xFF >> (length + 1));
      for (int k = 1; k < length; ++k)
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(input[i + k]) & 0x3F);
      Put(codePoint);
      i += length;
    }
  }
}

void TerminalModel::Put(char32_t glyph) {
  if (pendingWrap_) {
    // Writing past the right margin: the renderer must never rely on this.
    errors_.push_back("character written at the pending wrap");
    column_ = 1;
    LineFeed();
  }
  Cell& cell = cells_[(row_ - 1) * kColumns + (column_ - 1)];
  cell.glyph = glyph;
  cell.rendition = rendition_;
  // The cursor stays on column 80 after a glyph there, and the wrap waits for the next one. A CR,
  // LF or cursor move in between cancels it.
  if (column_ == kColumns)
    pendingWrap_ = true;
  else
    ++column_;
}

void TerminalModel::LineFeed() {
  pendingWrap_ = false;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  ++scrolls_;
  // Row 2 goes to row 1 first, and so on down, so a row is read before it is overwritten.
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) cells_[(r - 1) * kColumns + c - 1] = At(c, r + 1);
  for (int c = 1; c <= kColumns; ++c) cells_[(kRows - 1) * kColumns + c - 1] = Cell{};
}

void TerminalModel::Csi(std::string_view parameters, char final) {
  if (!parameters.empty() && parameters[0] == '?') {
    if (parameters == "?25" && final == 'l') {
      cursorVisible_ = false;
    } else if (parameters == "?25" && final == 'h') {
      cursorVisible_ = true;
    } else {
      errors_.push_back("unknown private sequence");
    }
    return;
  }
  const std::vector<int> p = Numbers(parameters);
  switch (final) {
    case 'H': {
      // Missing or zero coordinates mean 1, and those beyond the grid are held at its edge.
      const int row = p.size() >= 1 && p[0] > 0 ? p[0] : 1;
      const int column = p.size() >= 2 && p[1] > 0 ? p[1] : 1;
      row_ = row > kRows ? kRows : row;
      column_ = column > kColumns ? kColumns : column;
      pendingWrap_ = false;
      return;
    }
    case 'C': {
      const int n = p[0] > 0 ? p[0] : 1;
      column_ = column_ + n > kColumns ? kColumns : column_ + n;
      pendingWrap_ = false;
      return;
    }
    case 'J':
      if (p[0] != 2) errors_.push_back("ED other than 2");
      // Clearing uses the current background and leaves the cursor where it is, so a colour reset
      // and a home have to be sent separately.
      for (Cell& cell : cells_)
        cell = Cell{U' ', Rendition{Colour{}, rendition_.background, false, false}};
      return;
    case 'm':
      Sgr(parameters);
      return;
    default:
      errors_.push_back(std::string("unknown CSI final ") + final);
  }
}

void TerminalModel::Sgr(std::string_view parameters) {
  const std::vector<int> p = Numbers(parameters);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) {
      rendition_ = Rendition{};
    } else if (n == 1) {
      rendition_.bold = true;
    } else if (n == 22) {
      rendition_.bold = false;
    } else if (n == 5) {
      rendition_.blink = true;
    } else if (n == 25) {
      rendition_.blink = false;
    } else if (n >= 30 && n <= 37) {
      rendition_.foreground = Colour{Colour::kIndexed, static_cast<std::uint32_t>(n - 30)};
    } else if (n >= 90 && n <= 97) {
      rendition_.foreground = Colour{Colour::kIndexed, static_cast<std::uint32_t>(n - 90 + 8)};
    } else if (n >= 40 && n <= 47) {
      rendition_.background = Colour{Colour::kIndexed, static_cast<std::uint32_t>(n - 40)};
    } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      // 38;2;170;85;0 makes the foreground 0xAA5500. The four numbers after the 38 are then
      // skipped, as the loop would otherwise take them for codes of their own, such as 5 for
      // blink.
      const Colour colour{
          Colour::kRgb, static_cast<std::uint32_t>((p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4])};
      (n == 38 ? rendition_.foreground : rendition_.background) = colour;
      i += 4;
    } else {
      errors_.push_back("unknown SGR " + std::to_string(n));
    }
  }
}

}  // namespace versemill::host::testing
