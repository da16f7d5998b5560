/*
 * Turns a change of PC text attribute into one terminal escape sequence. The attribute byte holds
 * the foreground in its low four bits, the background in the next three and blink in the top bit.
 * Each part that must change adds its parameters to a local string, in the form the colour mode
 * calls for.
 */
#include "host/colours.h"

#include <string_view>

namespace versemill::host {
namespace {

void AppendNumber(std::string& out, unsigned value) { out += std::to_string(value); }

void AppendParameter(std::string& out, std::string_view parameter) {
  // No separator goes before the first parameter, which is recognised by the "[" in front of it.
  if (!out.empty() && out.back() != '[') out += ';';
  out += parameter;
}

void AppendRgb(std::string& out, unsigned base, std::uint32_t rgb) {
  if (!out.empty() && out.back() != '[') out += ';';
  AppendNumber(out, base);
  out += ";2;";
  AppendNumber(out, (rgb >> 16) & 0xFF);
  out += ';';
  AppendNumber(out, (rgb >> 8) & 0xFF);
  out += ';';
  AppendNumber(out, rgb & 0xFF);
}

void AppendForeground(std::string& out, std::uint8_t colour, ColourMode mode) {
  switch (mode) {
    case ColourMode::kTrueColour:
      AppendRgb(out, 38, kVgaPalette[colour]);
      return;
    case ColourMode::kAnsi16:
      // Bright red, 12, gives 90 + kPcToAnsi[4] = 91; plain red, 4, gives 31.
      AppendParameter(out, std::to_string((colour >= 8 ? 90 : 30) + kPcToAnsi[colour & 7]));
      return;
    case ColourMode::kAnsi8:
      AppendParameter(out, std::to_string(30 + kPcToAnsi[colour & 7]));
      return;
  }
}

void AppendBackground(std::string& out, std::uint8_t colour, ColourMode mode) {
  if (mode == ColourMode::kTrueColour)
    AppendRgb(out, 48, kVgaPalette[colour]);
  else
    AppendParameter(out, std::to_string(40 + kPcToAnsi[colour & 7]));
}

}  // namespace

ColourMode ColourModeFor(terminal::ColourDepth depth) {
  switch (depth) {
    case terminal::ColourDepth::kTrueColour:
      return ColourMode::kTrueColour;
    case terminal::ColourDepth::k256:
    case terminal::ColourDepth::k16:
      return ColourMode::kAnsi16;
    case terminal::ColourDepth::k8:
    case terminal::ColourDepth::kNone:
      break;
  }
  return ColourMode::kAnsi8;
}

void AppendAttributeChange(std::string& out, std::optional<std::uint8_t> from, std::uint8_t to,
                           ColourMode mode) {
  if (from && *from == to) return;
  const std::uint8_t foreground = to & 0x0F;
  const std::uint8_t background = (to >> 4) & 0x07;
  const bool blink = (to & 0x80) != 0;

  // Built apart from out, so the helpers' check for "[" sees only this sequence.
  std::string sequence = "\x1b[";
  if (!from) {
    // The reset clears bold and blink, so below they only ever need switching on.
    sequence += '0';
    if (mode == ColourMode::kAnsi8 && foreground >= 8) AppendParameter(sequence, "1");
    if (blink) AppendParameter(sequence, "5");
    AppendForeground(sequence, foreground, mode);
    AppendBackground(sequence, background, mode);
  } else {
    const std::uint8_t oldForeground = *from & 0x0F;
    const std::uint8_t oldBackground = (*from >> 4) & 0x07;
    const bool oldBlink = (*from & 0x80) != 0;
    if (mode == ColourMode::kAnsi8 && (oldForeground >= 8) != (foreground >= 8))
      AppendParameter(sequence, foreground >= 8 ? "1" : "22");
    if (oldBlink != blink) AppendParameter(sequence, blink ? "5" : "25");
    if (oldForeground != foreground) {
      // From 4 to 12 only bold changes, and the "1" above already says so.
      const bool sameAnsi8Colour =
          mode == ColourMode::kAnsi8 && (oldForeground & 7) == (foreground & 7);
      if (!sameAnsi8Colour) AppendForeground(sequence, foreground, mode);
    }
    if (oldBackground != background) AppendBackground(sequence, background, mode);
  }
  // At least one parameter is present here, since differing bytes differ in some part; an empty
  // ESC [ m would reset everything. In kAnsi16, 07h to 70h gives ESC [ 30;47 m.
  sequence += 'm';
  out += sequence;
}

}  // namespace versemill::host
