#include "tool/midi_file.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <string_view>
#include <tuple>

#include "tool/text_format.h"

namespace tuneplay::tool {
namespace {

constexpr std::uint32_t kDefaultTempo = 500000;  // µs a quarter note: 120 beats a minute
constexpr std::uint8_t kMetaText = 0x01;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;

// Thrown by the reader's steps and caught once in ReadMidiFile, so that every
// step can stop the reading where it finds the fault.
struct Fault {
  std::size_t offset;
  std::string message;
};

// Bytes read in order, never past the end of their range.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
         std::string_view what)
      : bytes_(bytes), at_(begin), end_(end), what_(what) {}

  std::size_t At() const { return at_; }
  bool AtEnd() const { return at_ >= end_; }
  std::size_t Left() const { return end_ - at_; }

  std::uint8_t Byte() {
    Need(1);
    return bytes_[at_++];
  }
  std::uint8_t Peek() {
    Need(1);
    return bytes_[at_];
  }
  std::uint32_t BigEndian(int count) {
    Need(static_cast<std::size_t>(count));
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes_[at_++];
    return value;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  std::uint32_t VariableLength() {
    const std::size_t start = at_;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t byte = Byte();
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
    throw Fault{start, "a variable-length number runs over four bytes"};
  }
  // The data of an event or the tag of a chunk, whose length the file states.
  std::span<const std::uint8_t> Take(std::size_t count) {
    if (count > Left()) {
      throw Fault{at_, Format("%zu bytes of data run past the end of %.*s (%zu are left)", count,
                              static_cast<int>(what_.size()), what_.data(), Left())};
    }
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }

 private:
  void Need(std::size_t count) const {
    if (count > Left()) {
      throw Fault{at_, Format("%.*s is cut short: it ends in the middle of a field",
                              static_cast<int>(what_.size()), what_.data())};
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
  std::size_t end_;
  std::string_view what_;
};

struct Timing {
  bool smpte = false;
  int ticksPerQuarter = 0;
  double secondsPerTick = 0;  // SMPTE only
};

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t tempo;  // µs a quarter note
};

// A note's two ends in ticks, before the tempo map turns them into times.
struct TickNote {
  std::uint64_t start;
  std::uint64_t end;
  int key;
  int channel;
  int track;
};

struct Track {
  std::vector<TickNote> notes;
  std::vector<TempoChange> tempos;
  std::string name;
  std::string karaokeTitle;
  std::uint64_t endTick = 0;
};

// Data bytes of the channel messages, by the status's high nibble (8-E).
int DataBytesOf(std::uint8_t status) {
  const int kind = status >> 4;
  return kind == 0xC || kind == 0xD ? 1 : 2;
}

Track ReadTrack(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                int number) {
  const std::string what = Format("track %d", number);
  Cursor in(bytes, begin, end, what);
  Track track;
  // Open notes by channel and key, the earliest first: a note-off ends the
  // oldest of them, so overlapping notes of one pitch each keep a length.
  std::map<std::pair<int, int>, std::deque<std::uint64_t>> open;
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  // A track may end with its chunk, after a whole event, without the
  // end-of-track event that the format asks for: real files do.
  while (!in.AtEnd()) {
    tick += in.VariableLength();
    const std::size_t eventAt = in.At();
    std::uint8_t status = in.Peek();
    if (status & 0x80) {
      in.Byte();
    } else if (running == 0) {
      throw Fault{eventAt, Format("a data byte (%02Xh) with no status byte before it", status)};
    } else {
      status = running;
    }
    // A meta or SysEx event leaves the running status as it was: the format
    // says they cancel it, but real files rely on it going on.
    if (status == 0xFF) {
      const std::uint8_t type = in.Byte();
      const std::uint32_t length = in.VariableLength();
      const auto data = in.Take(length);
      if (type == kMetaEndOfTrack) break;
      if (type == kMetaTempo) {
        if (length != 3) throw Fault{eventAt, Format("a tempo event of %u bytes, not 3", length)};
        const std::uint32_t tempo = (data[0] << 16) | (data[1] << 8) | data[2];
        if (tempo == 0) throw Fault{eventAt, "a tempo of 0 µs a quarter note"};
        track.tempos.push_back({tick, tempo});
      } else if (type == kMetaTrackName && track.name.empty()) {
        track.name.assign(data.begin(), data.end());
      } else if (type == kMetaText && track.karaokeTitle.empty() && length > 2 && data[0] == '@' &&
                 data[1] == 'T') {
        track.karaokeTitle.assign(data.begin() + 2, data.end());
      }
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      in.Take(in.VariableLength());
      continue;
    }
    if (status >= 0xF0) {
      throw Fault{eventAt, Format("status byte %02Xh has no place in a track", status)};
    }
    running = status;
    std::array<std::uint8_t, 2> data{};
    for (int i = 0; i < DataBytesOf(status); ++i) {
      const std::size_t dataAt = in.At();
      data[i] = in.Byte();
      if (data[i] & 0x80) {
        throw Fault{dataAt, Format("status byte %02Xh where a data byte of %02Xh belongs", data[i],
                                   status)};
      }
    }
    const int kind = status >> 4;
    const int channel = (status & 0x0F) + 1;
    const int key = data[0];
    if (kind == 0x9 && data[1] != 0) {
      open[{channel, key}].push_back(tick);
    } else if (kind == 0x8 || kind == 0x9) {
      auto found = open.find({channel, key});
      if (found == open.end() || found->second.empty()) continue;  // nothing sounds to end
      track.notes.push_back({found->second.front(), tick, key, channel, number});
      found->second.pop_front();
    }
  }
  // Notes still sounding end with their track.
  for (const auto& [channelKey, starts] : open) {
    for (const std::uint64_t start : starts) {
      track.notes.push_back({start, tick, channelKey.second, channelKey.first, number});
    }
  }
  track.endTick = tick;
  return track;
}

Timing ReadTiming(std::uint16_t division, std::size_t offset) {
  Timing timing;
  if (division & 0x8000) {
    const int frames = -static_cast<std::int8_t>(division >> 8);
    const int ticksPerFrame = division & 0xFF;
    if (frames != 24 && frames != 25 && frames != 29 && frames != 30) {
      throw Fault{offset, Format("%d SMPTE frames a second: only 24, 25, 29 and 30 exist", frames)};
    }
    if (ticksPerFrame == 0) throw Fault{offset, "0 ticks a SMPTE frame"};
    // 29 stands for the 29.97 frames a second of NTSC drop-frame time code.
    const double framesPerSecond = frames == 29 ? 30000.0 / 1001.0 : frames;
    timing.smpte = true;
    timing.secondsPerTick = 1.0 / (framesPerSecond * ticksPerFrame);
  } else {
    if (division == 0) throw Fault{offset, "0 ticks a quarter note"};
    timing.ticksPerQuarter = division;
  }
  return timing;
}

// Ticks to seconds through the tempo changes of all tracks.
class TempoMap {
 public:
  TempoMap(const Timing& timing, std::vector<TempoChange> changes) : timing_(timing) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    segments_.push_back({0, 0, kDefaultTempo});
    for (const TempoChange& change : changes) {
      const Segment& last = segments_.back();
      const double seconds = last.seconds + QuarterSeconds(change.tick - last.tick, last.tempo);
      if (change.tick == last.tick) segments_.pop_back();
      segments_.push_back({change.tick, seconds, change.tempo});
    }
  }

  double SecondsAt(std::uint64_t tick) const {
    if (timing_.smpte) return static_cast<double>(tick) * timing_.secondsPerTick;
    const auto after = std::upper_bound(
        segments_.begin(), segments_.end(), tick,
        [](std::uint64_t value, const Segment& segment) { return value < segment.tick; });
    const Segment& segment = *(after - 1);
    return segment.seconds + QuarterSeconds(tick - segment.tick, segment.tempo);
  }

 private:
  struct Segment {
    std::uint64_t tick;
    double seconds;
    std::uint32_t tempo;
  };

  double QuarterSeconds(std::uint64_t ticks, std::uint32_t tempo) const {
    return static_cast<double>(ticks) * tempo / (1e6 * timing_.ticksPerQuarter);
  }

  Timing timing_;
  std::vector<Segment> segments_;
};

MidiSong Read(std::span<const std::uint8_t> bytes) {
  if (auto problem = MidiFileSizeProblem(bytes.size())) throw Fault{0, *problem};
  Cursor header(bytes, 0, bytes.size(), "the header");
  const auto tag = bytes.first(std::min<std::size_t>(4, bytes.size()));
  if (tag.size() < 4 || !std::equal(tag.begin(), tag.end(), "MThd")) {
    throw Fault{0, "not a MIDI file: it does not begin with \"MThd\""};
  }
  header.Take(4);
  const std::uint32_t headerLength = header.BigEndian(4);
  if (headerLength < 6) throw Fault{4, Format("a header of %u bytes, not 6", headerLength)};
  const int format = static_cast<int>(header.BigEndian(2));
  if (format == 2) throw Fault{8, "format 2 (a set of separate songs) is not read; 0 and 1 are"};
  if (format > 2) throw Fault{8, Format("format %d does not exist; 0 and 1 are read", format)};
  const int trackCount = static_cast<int>(header.BigEndian(2));
  if (trackCount == 0) throw Fault{10, "the header names no track"};
  if (format == 0 && trackCount != 1) {
    throw Fault{10, Format("format 0 holds one track, but the header names %d", trackCount)};
  }
  const Timing timing = ReadTiming(static_cast<std::uint16_t>(header.BigEndian(2)), 12);
  if (headerLength - 6 > header.Left()) {
    throw Fault{4, Format("the header says %u bytes, but the file ends after %zu", headerLength,
                          bytes.size() - 8)};
  }

  std::vector<Track> tracks;
  std::size_t at = 8 + static_cast<std::size_t>(headerLength);
  while (static_cast<int>(tracks.size()) < trackCount) {
    if (at >= bytes.size()) {
      throw Fault{bytes.size(), Format("the header names %d tracks, but the file holds %zu",
                                       trackCount, tracks.size())};
    }
    Cursor chunk(bytes, at, bytes.size(), "a chunk header");
    const auto type = chunk.Take(4);
    const std::uint32_t length = chunk.BigEndian(4);
    const std::size_t begin = at + 8;
    if (length > bytes.size() - begin) {
      throw Fault{at + 4, Format("the chunk says %u bytes, but only %zu follow", length,
                                 bytes.size() - begin)};
    }
    if (std::equal(type.begin(), type.end(), "MTrk")) {
      tracks.push_back(
          ReadTrack(bytes, begin, begin + length, static_cast<int>(tracks.size()) + 1));
    }  // any other chunk type is skipped, as the format asks
    at = begin + length;
  }

  std::vector<TempoChange> tempos;
  for (const Track& track : tracks)
    tempos.insert(tempos.end(), track.tempos.begin(), track.tempos.end());
  const TempoMap map(timing, std::move(tempos));
  // Memory stays near one copy of the notes: the song's are made to
  // measure, each track's freed once copied, and the sort needs no buffer.
  MidiSong song;
  std::size_t count = 0;
  for (const Track& track : tracks) count += track.notes.size();
  song.notes.reserve(count);
  for (Track& track : tracks) {
    for (const TickNote& note : track.notes) {
      song.notes.push_back(
          {map.SecondsAt(note.start), map.SecondsAt(note.end), note.key, note.channel, note.track});
    }
    track.notes = {};
    song.length = std::max(song.length, map.SecondsAt(track.endTick));
    if (song.name.empty()) song.name = track.name;
    if (song.karaokeTitle.empty()) song.karaokeTitle = track.karaokeTitle;
    song.trackNames.push_back(track.name);
  }
  std::sort(song.notes.begin(), song.notes.end(), [](const MidiNote& a, const MidiNote& b) {
    return std::tie(a.start, a.key, a.end, a.track, a.channel) <
           std::tie(b.start, b.key, b.end, b.track, b.channel);
  });
  return song;
}

}  // namespace

MidiSong ReadMidiFile(std::span<const std::uint8_t> bytes) {
  try {
    return Read(bytes);
  } catch (const Fault& fault) {
    MidiSong song;
    song.error = MidiError{fault.offset, fault.message};
    return song;
  }
}

std::optional<std::string> MidiFileSizeProblem(std::uintmax_t size) {
  if (size <= kMostMidiFileBytes) return std::nullopt;
  return Format("%ju bytes is too large for a MIDI file; at most %zu are read", size,
                kMostMidiFileBytes);
}

}  // namespace tuneplay::tool
