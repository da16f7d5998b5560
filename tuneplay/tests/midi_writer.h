#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A tiny Standard MIDI File writer, so that the tests make every file they
// read themselves.
namespace tuneplay::testing {

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::vector<std::uint8_t> groups{static_cast<std::uint8_t>(value & 0x7F)};
  for (value >>= 7; value != 0; value >>= 7) {
    groups.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  }
  out.insert(out.end(), groups.rbegin(), groups.rend());
}

// The events of one track chunk, each after a delta time in ticks. With
// running status, a channel event that repeats the status before it leaves
// its status byte out.
class MidiTrack {
 public:
  explicit MidiTrack(bool runningStatus = false) : runningStatus_(runningStatus) {}

  MidiTrack& On(std::uint32_t delta, int channel, int key, int velocity = 100) {
    return Channel(delta, 0x90, channel, key, velocity);
  }
  // A note-off; with running status, the note-on of velocity 0 that such
  // files use instead.
  MidiTrack& Off(std::uint32_t delta, int channel, int key) {
    return runningStatus_ ? Channel(delta, 0x90, channel, key, 0)
                          : Channel(delta, 0x80, channel, key, 64);
  }
  MidiTrack& Program(std::uint32_t delta, int channel, int program) {
    return Channel(delta, 0xC0, channel, program, -1);
  }
  MidiTrack& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    std::vector<std::uint8_t> data;
    PutBigEndian(data, microsecondsPerQuarter, 3);
    return Meta(delta, 0x51, data);
  }
  MidiTrack& Name(std::uint32_t delta, std::string_view name) {
    return Meta(delta, 0x03, {name.begin(), name.end()});
  }
  MidiTrack& Meta(std::uint32_t delta, std::uint8_t type, const std::vector<std::uint8_t>& data) {
    PutVariableLength(bytes_, delta);
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    PutVariableLength(bytes_, static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    status_ = 0;
    return *this;
  }
  // kind F0h (a message) or F7h (an escape); the data counts its own length.
  MidiTrack& SysEx(std::uint32_t delta, std::uint8_t kind, const std::vector<std::uint8_t>& data) {
    PutVariableLength(bytes_, delta);
    bytes_.push_back(kind);
    PutVariableLength(bytes_, static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    status_ = 0;
    return *this;
  }
  MidiTrack& End(std::uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  MidiTrack& Channel(std::uint32_t delta, int kind, int channel, int first, int second) {
    PutVariableLength(bytes_, delta);
    const auto status = static_cast<std::uint8_t>(kind | (channel - 1));
    if (!runningStatus_ || status != status_) bytes_.push_back(status);
    status_ = status;
    bytes_.push_back(static_cast<std::uint8_t>(first));
    if (second >= 0) bytes_.push_back(static_cast<std::uint8_t>(second));
    return *this;
  }

  bool runningStatus_;
  std::uint8_t status_ = 0;
  std::vector<std::uint8_t> bytes_;
};

inline std::vector<std::uint8_t> Chunk(std::string_view type,
                                       const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out(type.begin(), type.end());
  PutBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// division: ticks a quarter note, or (SmpteDivision) frames and ticks a frame.
inline std::vector<std::uint8_t> MidiFile(int format, std::uint16_t division,
                                          const std::vector<MidiTrack>& tracks) {
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(format), 2);
  PutBigEndian(header, static_cast<std::uint32_t>(tracks.size()), 2);
  PutBigEndian(header, division, 2);
  std::vector<std::uint8_t> file = Chunk("MThd", header);
  for (const MidiTrack& track : tracks) {
    const auto chunk = Chunk("MTrk", track.Bytes());
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

inline std::uint16_t SmpteDivision(int framesPerSecond, int ticksPerFrame) {
  return static_cast<std::uint16_t>(((256 - framesPerSecond) << 8) | ticksPerFrame);
}

}  // namespace tuneplay::testing
