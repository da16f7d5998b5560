// The device sink on SDL's dummy audio driver, which asks for sound at the
// pace of real time with no sound card: the hand-off to the callback, the
// fixed latency and Finish. (The sound itself, through a real server, is
// the end-to-end test's.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>
#include <vector>

#include "sound/audio_device.h"
#include "sound/spsc_queue.h"
#include "testing/test_tunes.h"

namespace tuneplay::sound {
namespace {

using testing::kMs;

TEST(SpscQueueTest, HoldsUpToItsCapacityInOrder) {
  SpscQueue<int, 4> queue;
  int value = 0;
  EXPECT_FALSE(queue.Pop(value));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(queue.Push(i));
  }
  EXPECT_FALSE(queue.Push(99));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(queue.Pop(value));
    EXPECT_EQ(value, i);
  }
  EXPECT_FALSE(queue.Pop(value));
}

TEST(SpscQueueTest, PassesEverythingBetweenTwoThreadsInOrder) {
  SpscQueue<int, 64> queue;
  constexpr int kCount = 200000;
  std::thread producer([&] {
    for (int i = 0; i < kCount;) {
      if (queue.Push(i)) {
        ++i;
      }
    }
  });
  int expected = 0;
  int value = 0;
  while (expected < kCount) {
    if (queue.Pop(value)) {
      ASSERT_EQ(value, expected);
      ++expected;
    }
  }
  producer.join();
}

class DeviceSinkTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(DeviceSinkTest, PlaysWritesInRealTimeAndFinishesAfterTheEnd) {
  std::string why;
  auto sink = AudioDeviceSink::Open(why);
  ASSERT_NE(sink, nullptr) << why;
  // A few notes, written as the player would: each at its moment.
  const std::int64_t start = AudioDeviceSink::NowNs() + 5 * kMs;
  const auto events =
      testing::MakeTune({{1140, 30 * kMs, 1 * kMs}, {2280, 20 * kMs, 1 * kMs}}, start);
  for (const PortEvent& e : events) {
    while (AudioDeviceSink::NowNs() < e.timeNs) {
      std::this_thread::yield();
    }
    sink->Write({AudioDeviceSink::NowNs(), e.port, e.value});
  }
  const std::int64_t end = AudioDeviceSink::NowNs();
  sink->Finish(end);
  const std::int64_t finished = AudioDeviceSink::NowNs();
  const AudioDeviceStats stats = sink->Stats();
  EXPECT_EQ(stats.lateEvents, 0u);
  EXPECT_EQ(stats.droppedEvents, 0u);
  EXPECT_TRUE(stats.finishReached);
  EXPECT_GT(stats.callbacks, 0);
  EXPECT_GE(stats.minMarginNs, 0);
  // Finish returns once the end has been rendered, and the drain after it:
  // not before. (Not timed from above: a busy machine may be slow; Finish
  // gives up by itself a second after the callback stops coming.)
  EXPECT_GE(stats.samplesRendered, stats.finishTarget);
  EXPECT_GE(finished - end, AudioDeviceSink::kDrainNs);
}

TEST_F(DeviceSinkTest, FinishWithNothingWrittenReturns) {
  std::string why;
  auto sink = AudioDeviceSink::Open(why);
  ASSERT_NE(sink, nullptr) << why;
  sink->Finish(AudioDeviceSink::NowNs());
  EXPECT_TRUE(sink->Stats().finishReached);
  sink->Finish(AudioDeviceSink::NowNs());  // a second call does nothing
}

TEST(DeviceSinkNoDriverTest, NoDeviceSaysWhy) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string why;
  EXPECT_EQ(OpenAudioDevice(why), nullptr);
  EXPECT_FALSE(why.empty());
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace tuneplay::sound
