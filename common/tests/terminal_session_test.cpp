#include "common/terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace terminal {
namespace {

Capabilities Xterm() { return Capabilities{ColourDepth::k256, true, true, true}; }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal whose far side is the controlling terminal of a child
// that runs a session on it, as a shell's job would.
class Pty {
 public:
  Pty() {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave_, &original_);
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }

  // Runs a session in a child; `prepare` runs in the child first. The child
  // says "ready" on a pipe once it is in the program's modes, then waits for
  // signals.
  pid_t Start(const SessionModes& modes, void (*prepare)() = nullptr) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      const rlimit noCore{0, 0};  // the crash signals leave no core file behind
      setrlimit(RLIMIT_CORE, &noCore);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      if (prepare != nullptr) prepare();
      std::string problem;
      auto session = Session::Open(-1, modes, Xterm(), problem);
      if (!session) _exit(99);
      session->Enter();
      [[maybe_unused]] const ssize_t said = write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    return child;
  }

  termios Settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& Original() const { return original_; }

  // What the program wrote to the terminal so far.
  std::string Output() {
    std::string out;
    pollfd watch{master_, POLLIN, 0};
    char buffer[4096];
    while (poll(&watch, 1, 100) > 0) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios original_{};
};

int EndingSignal(pid_t child) {
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST(TerminalSession, EveryEndingSignalPutsTheTerminalBackAndEndsByItself) {
  const int signals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGPIPE, SIGUSR1,
                         SIGUSR2, SIGALRM, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                         SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};
  for (const int signal : signals) {
    Pty pty;
    SessionModes modes;
    modes.alternateScreen = true;
    modes.hideCursor = true;
    const pid_t child = pty.Start(modes);
    EXPECT_FALSE(SameSettings(pty.Settings(), pty.Original())) << strsignal(signal);
    kill(child, signal);
    EXPECT_EQ(EndingSignal(child), signal) << strsignal(signal);
    EXPECT_TRUE(SameSettings(pty.Settings(), pty.Original())) << strsignal(signal);
    const std::string out = pty.Output();
    EXPECT_NE(out.find("\x1b[0m"), std::string::npos) << strsignal(signal);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << strsignal(signal);
    EXPECT_NE(out.find("\x1b[?1036r"), std::string::npos) << strsignal(signal);
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << strsignal(signal);
  }
}

TEST(TerminalSession, ModesAsAsked) {
  struct Case {
    const char* what;
    bool signalKeys;
    bool outputProcessing;
  };
  const Case cases[] = {{"raw", false, false},
                        {"signal keys kept", true, false},
                        {"output processing kept", false, true}};
  for (const Case& c : cases) {
    Pty pty;
    SessionModes modes;
    modes.signalKeys = c.signalKeys;
    modes.outputProcessing = c.outputProcessing;
    const pid_t child = pty.Start(modes);
    const termios now = pty.Settings();
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | IEXTEN), 0u) << c.what;
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u) << c.what;
    EXPECT_EQ((now.c_lflag & ISIG) != 0, c.signalKeys) << c.what;
    EXPECT_EQ((now.c_oflag & OPOST) != 0, c.outputProcessing) << c.what;
    if (c.signalKeys) {
      EXPECT_EQ(now.c_cc[VQUIT], _POSIX_VDISABLE) << c.what;
    }
    kill(child, SIGTERM);
    EXPECT_EQ(EndingSignal(child), SIGTERM) << c.what;
  }
}

void IgnoreHangUp() { signal(SIGHUP, SIG_IGN); }

TEST(TerminalSession, SignalIgnoredAtTheStartStaysIgnored) {
  Pty pty;
  const pid_t child = pty.Start(SessionModes{}, IgnoreHangUp);
  kill(child, SIGHUP);
  usleep(100'000);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "SIGHUP ended it";
  kill(child, SIGTERM);
  EXPECT_EQ(EndingSignal(child), SIGTERM);
  EXPECT_TRUE(SameSettings(pty.Settings(), pty.Original()));
}

TEST(TerminalSession, InterruptAsBreakIsCountedNotEnding) {
  Pty pty;
  SessionModes modes;
  modes.interruptIsBreak = true;
  const pid_t child = pty.Start(modes);
  kill(child, SIGINT);
  usleep(100'000);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "SIGINT ended it";
  kill(child, SIGTERM);
  EXPECT_EQ(EndingSignal(child), SIGTERM);
}

// A stop needs a process group that is not orphaned: the child leads the
// session and runs the program in a group of its own, in the foreground.
TEST(TerminalSession, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios original{};
  tcgetattr(slave, &original);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t leader = fork();
  if (leader == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      std::string problem;
      auto session = Session::Open(-1, SessionModes{}, Xterm(), problem);
      if (!session) _exit(99);
      session->Enter();
      const pid_t self = getpid();
      [[maybe_unused]] ssize_t said = write(report[1], &self, sizeof self);
      for (;;) pause();
    }
    setpgid(program, program);
    // Tells the test each change of the program's state, and how it ended.
    for (;;) {
      int status = 0;
      if (waitpid(program, &status, WUNTRACED | WCONTINUED) != program) _exit(0);
      const int what = WIFSTOPPED(status) ? 1 : WIFCONTINUED(status) ? 2 : 3;
      [[maybe_unused]] ssize_t said = write(report[1], &what, sizeof what);
      if (what == 2) tcsetpgrp(slave, program);  // as a shell's fg does
      if (what == 3) {
        const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
        said = write(report[1], &signal, sizeof signal);
        _exit(0);
      }
    }
  }
  close(report[1]);
  pid_t program = 0;
  ASSERT_EQ(read(report[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  auto next = [&] {
    int what = 0;
    EXPECT_EQ(read(report[0], &what, sizeof what), static_cast<ssize_t>(sizeof what));
    return what;
  };
  termios now{};
  tcgetattr(slave, &now);
  EXPECT_FALSE(SameSettings(now, original));

  kill(program, SIGTSTP);
  EXPECT_EQ(next(), 1);
  tcgetattr(slave, &now);
  EXPECT_TRUE(SameSettings(now, original)) << "stopped in the program's modes";

  kill(program, SIGCONT);
  EXPECT_EQ(next(), 2);
  usleep(200'000);
  tcgetattr(slave, &now);
  EXPECT_FALSE(SameSettings(now, original)) << "continued without its modes";

  kill(program, SIGTSTP);
  EXPECT_EQ(next(), 1);
  kill(program, SIGTERM);  // stays pending while stopped
  kill(program, SIGCONT);
  int what = next();
  if (what == 2) what = next();  // the continue may not be seen before the end
  EXPECT_EQ(what, 3);
  int signal = 0;
  EXPECT_EQ(read(report[0], &signal, sizeof signal), static_cast<ssize_t>(sizeof signal));
  EXPECT_EQ(signal, SIGTERM);
  tcgetattr(slave, &now);
  EXPECT_TRUE(SameSettings(now, original));
  waitpid(leader, nullptr, 0);
  close(report[0]);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace terminal
