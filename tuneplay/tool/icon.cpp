// tuneplay's menu icon, made at build time from the shipped song:
//   tuneplay_icon <song source> <PNG file>
// The song's notes as a piano roll, time across and pitch up, the long
// melody notes bright and the fast arpeggio notes between them dimmer, on
// the black of the player's screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/png_image.h"
#include "core/pc_ports.h"
#include "core/song_block.h"
#include "tool/song_source.h"

namespace {

using namespace tuneplay;

constexpr int kSide = 128;
constexpr int kMargin = 8;
// Notes this long or longer are the melody's.
constexpr int kMelodyUnits = 40;

struct Tone {
  double start;
  double length;
  double pitch;  // octaves above 1 Hz
  bool melody;
};

void Fill(std::vector<std::uint8_t>& rgb, int left, int top, int right, int bottom,
          std::uint32_t colour) {
  for (int y = std::max(top, 0); y < std::min(bottom, kSide); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, kSide); ++x) {
      std::uint8_t* pixel = &rgb[3 * (y * kSide + x)];
      pixel[0] = static_cast<std::uint8_t>(colour >> 16);
      pixel[1] = static_cast<std::uint8_t>(colour >> 8);
      pixel[2] = static_cast<std::uint8_t>(colour);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tuneplay_icon <song source> <PNG file>\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const tool::ParsedSong parsed = tool::ParseSongSource(text.str());
  if (!in || parsed.error) {
    std::fprintf(stderr, "tuneplay_icon: %s is not a song source\n", argv[1]);
    return 1;
  }
  const SongView song(parsed.block);
  const std::size_t start = FindNoteStart(song);
  std::vector<Tone> tones;
  double now = 0;
  for (std::size_t i = 0; i < PlayableNoteCount(song, start); ++i) {
    const NoteRecord note = song.NoteAt(start + i * kNoteRecordSize);
    if (note.divisor != 0) {
      tones.push_back({now, double(note.duration), std::log2(kPitClockHz / note.divisor),
                       note.duration >= kMelodyUnits});
    }
    now += note.duration + note.pause;
  }
  if (tones.empty() || now <= 0) {
    std::fprintf(stderr, "tuneplay_icon: %s has no tones\n", argv[1]);
    return 1;
  }
  const auto [low, high] = std::minmax_element(
      tones.begin(), tones.end(), [](const Tone& a, const Tone& b) { return a.pitch < b.pitch; });
  const double lowest = low->pitch;
  const double range = std::max(high->pitch - lowest, 1.0);
  const double width = kSide - 2 * kMargin;
  const double height = kSide - 2 * kMargin - 4;
  std::vector<std::uint8_t> rgb(3 * kSide * kSide, 0);
  // The arpeggios first, the melody over them.
  for (const bool melody : {false, true}) {
    for (const Tone& tone : tones) {
      if (tone.melody != melody) continue;
      const int left = kMargin + static_cast<int>(tone.start / now * width);
      const int right =
          std::max(left + 1, kMargin + static_cast<int>((tone.start + tone.length) / now * width));
      const int top = kMargin + static_cast<int>((1 - (tone.pitch - lowest) / range) * height);
      Fill(rgb, left, top, right, top + (melody ? 4 : 2), melody ? 0xFFFF55 : 0x00AAAA);
    }
  }
  return png_image::WriteRgbFile(argv[2], kSide, kSide, rgb, "tuneplay_icon") ? 0 : 1;
}
