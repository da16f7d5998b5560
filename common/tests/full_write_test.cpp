#include "common/full_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace common {
namespace {

void CountSignal(int) {}

// A pipe of one page, read slowly on the other side, while a timer
// interrupts the write every millisecond (no SA_RESTART): the write is cut
// into many short ones and interrupted, and still every byte arrives once,
// in order.
TEST(WriteFully, SurvivesPartialWritesAndSignals) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  struct sigaction action {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  sigaction(SIGALRM, &action, &before);
  const itimerval every{{0, 1000}, {0, 1000}};
  setitimer(ITIMER_REAL, &every, nullptr);

  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 131 + i / 4096);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) != 0) {
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
      usleep(50);  // slower than the writer: it blocks, and is interrupted
    }
  });
  const bool written = WriteFully(fds[1], sent);
  close(fds[1]);
  reader.join();
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  close(fds[0]);
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size();
}

TEST(WriteFully, FalseWhenNothingTakesTheBytes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGPIPE, &ignore, &before);
  EXPECT_FALSE(WriteFully(fds[1], "lost"));
  EXPECT_TRUE(WriteFully(fds[1], ""));  // nothing to write is done at once
  sigaction(SIGPIPE, &before, nullptr);
  close(fds[1]);
}

}  // namespace
}  // namespace common
