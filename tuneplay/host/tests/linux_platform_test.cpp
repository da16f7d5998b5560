#include "host/linux_platform.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "host/steady_clock.h"

namespace tuneplay {
namespace {

// The writes a sink was given, and the time left out it was told of.
class RecordingSink : public sound::SpeakerSink {
 public:
  void Write(const sound::PortEvent& event) override { writes.push_back(event); }
  void LeftOut(std::int64_t ns) override { leftOut.push_back(ns); }
  void Finish(std::int64_t) override {}
  std::vector<sound::PortEvent> writes;
  std::vector<std::int64_t> leftOut;
};

// A device that takes a fifth of a second to be ready, as a sound server
// waking up.
class SlowDevice : public SinkSource {
 public:
  sound::SpeakerSink& Sink(const std::function<bool()>&) override {
    if (readyNs == 0) {
      const timespec wait{0, 200'000'000};
      nanosleep(&wait, nullptr);
      readyNs = SteadyNowNs();
    }
    return sink;
  }
  RecordingSink sink;
  std::int64_t readyNs = 0;
};

// The first write is stamped once the device is ready: the wait is left out
// of the song, the machine's clock goes on from there, and the writes after
// it keep the machine's own moments.
TEST(LinuxPlatform, StampsTheFirstPortWriteOnceTheSoundDeviceIsReady) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  KeyInput keys(input[0], false, false);
  LinuxDelayMachine machine;
  SlowDevice device;
  {
    LinuxPlatform platform(machine, device, keys, terminal::Capabilities{}, false);
    platform.OutPort(0x43, 0xB6);
    machine.LoopPasses(20'000);  // 1 ms
    platform.OutPort(0x42, 0x74);
  }
  ASSERT_EQ(device.sink.writes.size(), 2u);
  const std::int64_t first = device.sink.writes[0].timeNs;
  // On the 125 us grid, a little short of the moment of readiness.
  EXPECT_GE(first, device.readyNs - 125'000);
  EXPECT_LE(first, SteadyNowNs());
  EXPECT_EQ(device.sink.writes[1].timeNs - first, 1'000'000);
  // The sink heard of the fifth of a second left out, before the first write.
  ASSERT_EQ(device.sink.leftOut.size(), 1u);
  EXPECT_GE(device.sink.leftOut[0], 199'000'000);
  EXPECT_LT(device.sink.leftOut[0], 1'000'000'000);
  close(input[0]);
  close(input[1]);
}

}  // namespace
}  // namespace tuneplay
