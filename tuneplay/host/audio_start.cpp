#include "host/audio_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "host/no_sound.h"
#include "host/steady_clock.h"
#include "sound/audio_device.h"

namespace tuneplay {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool SocketThere(const std::string& address) {
  constexpr std::string_view kUnix = "unix:";
  if (address.rfind(kUnix, 0) != 0) return true;  // a network address: not looked at
  struct stat info {};
  return stat(address.c_str() + kUnix.size(), &info) == 0;
}

// The device in use, for the stop handler.
std::atomic<sound::AudioDeviceSink*> g_playing{nullptr};

}  // namespace

// Shared with the opening thread, which may outlive the run's use of it.
struct AudioStart::Opening {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  std::unique_ptr<sound::AudioDeviceSink> device;
  SoundAttempt attempt;
};

AudioStart::AudioStart()
    : startNs_(SteadyNowNs()),
      standardError_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)),
      opening_(std::make_shared<Opening>()) {
  opening_->attempt.requestedDriver = Environment("SDL_AUDIODRIVER");
  opening_->attempt.server =
      PulseServerAddress(std::getenv("PULSE_SERVER"), std::getenv("XDG_RUNTIME_DIR"));
  opening_->attempt.serverFound = SocketThere(opening_->attempt.server);
  std::thread([opening = opening_] {
    // Signals go to the player's thread: the stop handler waits for the
    // sound callback, which must not be the thread it runs on. SDL's threads
    // take this mask from here.
    sigset_t asynchronous;
    sigfillset(&asynchronous);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
      sigdelset(&asynchronous, fault);
    pthread_sigmask(SIG_BLOCK, &asynchronous, nullptr);
    std::string why;
    std::string driver;
    std::string serverError;
    auto device = sound::AudioDeviceSink::Open(why, &driver, &serverError);
    const std::lock_guard lock(opening->mutex);
    if (opening->abandoned) return;  // the device, if any, closes here
    opening->attempt.driver = driver;
    opening->attempt.error = why;
    opening->attempt.serverError = serverError;
    opening->device = std::move(device);
    opening->finished = true;
    opening->done.notify_all();
  }).detach();
}

AudioStart::~AudioStart() {
  g_playing.store(nullptr);
  if (standardError_ >= 0) close(standardError_);
  const std::lock_guard lock(opening_->mutex);
  opening_->abandoned = true;
}

void AudioStart::HoldForStop() {
  if (sound::AudioDeviceSink* device = g_playing.load()) device->Hold();
}

void AudioStart::ReleaseAfterStop() {
  if (sound::AudioDeviceSink* device = g_playing.load()) device->Release();
}

void AudioStart::PlaySilently() {
  silence_ = sound::OpenSilence();
  sink_ = silence_.get();
}

void AudioStart::SayWhyNoSound() {
  if (standardError_ >= 0)
    dprintf(standardError_, "tuneplay: no audio device (%s); playing silently\n",
            WhyNoSound(opening_->attempt).c_str());
}

sound::SpeakerSink& AudioStart::Sink(const std::function<bool()>& stopWaiting) {
  if (sink_ != nullptr) {
    if (cutShort_) {
      // The wait was cut short by a key: a device that has failed since is
      // still named, once.
      const std::lock_guard lock(opening_->mutex);
      if (opening_->finished && !opening_->device) {
        cutShort_ = false;
        SayWhyNoSound();
      }
    }
    return *sink_;
  }
  std::unique_lock lock(opening_->mutex);
  const auto deadline =
      std::chrono::steady_clock::time_point(std::chrono::nanoseconds(startNs_ + kReadyWithinNs));
  while (!opening_->finished) {
    lock.unlock();
    const bool keyActs = stopWaiting && stopWaiting();
    lock.lock();
    if (opening_->finished) break;
    if (keyActs) {
      // The key is to act at once; the song it ends needs no sound.
      cutShort_ = true;
      PlaySilently();
      return *sink_;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      opening_->abandoned = true;
      opening_->attempt.timedOut = true;
      break;
    }
    // Keys are looked at every 20 ms: at once, to the one who pressed them.
    opening_->done.wait_for(lock, std::chrono::milliseconds(20));
  }
  if (opening_->device) {
    sink_ = opening_->device.get();
    g_playing.store(opening_->device.get());
    return *sink_;
  }
  SayWhyNoSound();
  PlaySilently();
  return *sink_;
}

}  // namespace tuneplay
