// tp_sound_probe: plays a made-up tune on the sound card the way the player
// does, so that the device path can be measured without the song program:
// each port write is made once the steady clock (CLOCK_MONOTONIC) has
// reached its moment in the tune, and stamped with that moment, as the
// player stamps a write with its machine's moment. A probe preempted on a
// busy machine so writes late, never early, and still in its place (a write
// later than the sink's latency is counted late); stamped with the moment it
// was made instead, a preempted tone would eat into the pause after it, and
// two notes run into one. Writes the tune's note list ("divisor duration
// pause" a line, in units of tick/55) for tp_sound_analyze, and prints what
// the device sink saw.
//
//   tp_sound_probe --notes-out FILE [--plays N]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/delay.h"
#include "core/pc_ports.h"
#include "core/player_platform.h"
#include "sound/audio_device.h"

namespace {

struct Note {
  unsigned divisor, duration, pause;
};

// Low and high ends of the shipped song's range, repeated notes (the same
// divisor twice), a long tone and longer pauses.
const std::vector<Note> kTune = {
    {1140, 66, 1},  {2280, 22, 1}, {4561, 44, 1}, {4561, 22, 1}, {508, 22, 1},    {508, 44, 3},
    {1809, 66, 1},  {1355, 22, 1}, {1140, 22, 1}, {1140, 22, 1}, {3043, 44, 1},   {677, 22, 1},
    {2032, 22, 10}, {903, 66, 1},  {4063, 22, 1}, {760, 44, 1},  {1521, 200, 20}, {1140, 22, 1},
};

std::int64_t Now() { return tuneplay::sound::AudioDeviceSink::NowNs(); }

void SleepUntil(std::int64_t moment) {
  const timespec until{static_cast<time_t>(moment / 1'000'000'000),
                       static_cast<long>(moment % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string notesOut;
  int plays = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--notes-out") {
      notesOut = argv[i + 1];
    } else if (a == "--plays") {
      plays = std::atoi(argv[i + 1]);
    }
  }
  if (!notesOut.empty()) {
    std::ofstream out(notesOut);
    for (int p = 0; p < plays; ++p) {
      for (const Note& n : kTune) {
        out << n.divisor << ' ' << n.duration << ' ' << n.pause << '\n';
      }
    }
  }
  std::string whyNot;
  auto sink = tuneplay::sound::AudioDeviceSink::Open(whyNot);
  if (!sink) {
    std::fprintf(stderr, "tp_sound_probe: no audio device: %s\n", whyNot.c_str());
    return 3;
  }
  // A moment of silence first, as the player has while it writes its title.
  std::int64_t t = Now() + 100'000'000;
  std::uint8_t control = tuneplay::kSystemControlAtStart;
  auto out = [&](std::uint16_t port, std::uint8_t value) { sink->Write({t, port, value}); };
  const auto unitNs = static_cast<std::int64_t>(tuneplay::kDelayUnitSeconds * 1e9);
  for (int p = 0; p < plays; ++p) {
    for (const Note& n : kTune) {
      SleepUntil(t);
      out(tuneplay::kPitCommandPort, tuneplay::kPitSquareWaveMode);
      out(tuneplay::kPitChannel2Port, static_cast<std::uint8_t>(n.divisor & 0xFF));
      out(tuneplay::kPitChannel2Port, static_cast<std::uint8_t>(n.divisor >> 8));
      control |= 3;
      out(tuneplay::kSystemControlPort, control);
      t += n.duration * unitNs;
      SleepUntil(t);
      control &= static_cast<std::uint8_t>(~3);
      out(tuneplay::kSystemControlPort, control);
      t += n.pause * unitNs;
    }
  }
  SleepUntil(t);
  const std::int64_t finishStart = Now();
  sink->Finish(t);
  const std::int64_t finished = Now();
  const auto stats = sink->Stats();
  std::printf(
      "device: buffer %d samples, %lld callbacks, %lld samples, late writes %llu, dropped %llu, "
      "start %.1f ms after open, least margin %.2f ms, callback cpu %.2f ms, finish took %.1f ms "
      "after the end (target %lld, %s)\n",
      stats.bufferSamples, static_cast<long long>(stats.callbacks),
      static_cast<long long>(stats.samplesRendered),
      static_cast<unsigned long long>(stats.lateEvents),
      static_cast<unsigned long long>(stats.droppedEvents), stats.startDelayNs / 1e6,
      stats.minMarginNs / 1e6, stats.callbackCpuNs / 1e6, (finished - finishStart) / 1e6,
      static_cast<long long>(stats.finishTarget), stats.finishReached ? "reached" : "not reached");
  return stats.lateEvents == 0 && stats.droppedEvents == 0 ? 0 : 1;
}
