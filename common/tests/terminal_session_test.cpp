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
  // signals. With `given` the session is handed the terminal's descriptor
  // instead of opening /dev/tty.
  pid_t Start(const SessionModes& modes, void (*prepare)() = nullptr,
              const Capabilities& capabilities = Xterm(), bool given = false) {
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
      auto session = Session::Open(given ? slave_ : -1, modes, capabilities, problem);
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
  // The file status flags of the terminal descriptor, which a child's
  // session shares with this process.
  int FileFlags() const { return fcntl(slave_, F_GETFL); }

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

// What the program writes on the way in and out, by what it asks and what
// the terminal can do: the alternate screen only where the terminal has
// one, and the cursor shown on every way out, since a program also hides it
// while it draws.
TEST(TerminalSession, BytesInAndOutByModesAndCapabilities) {
  struct Case {
    const char* what;
    bool alternateScreenAsked;
    bool alternateScreenThere;
    bool hideCursor;
    bool controlSequences;
    std::vector<std::string> written;
    std::vector<std::string> notWritten;
  };
  const Case cases[] = {
      {"all asked, xterm",
       true,
       true,
       true,
       true,
       {"\x1b[?1049h", "\x1b[?25l", "\x1b[?25h", "\x1b[?1049l"},
       {}},
      {"alternate screen asked, none there (TERM=linux)",
       true,
       false,
       true,
       true,
       {"\x1b[?25l", "\x1b[?25h"},
       {"\x1b[?1049h", "\x1b[?1049l"}},
      {"cursor not hidden at the start",
       false,
       true,
       false,
       true,
       {"\x1b[?25h"},
       {"\x1b[?25l", "\x1b[?1049h", "\x1b[?1049l"}},
      {"no control sequences (TERM=dumb)",
       true,
       true,
       true,
       false,
       {},
       {"\x1b[?1049h", "\x1b[?25l", "\x1b[?25h", "\x1b[?1049l", "\x1b[0m"}},
  };
  for (const Case& c : cases) {
    Pty pty;
    SessionModes modes;
    modes.alternateScreen = c.alternateScreenAsked;
    modes.hideCursor = c.hideCursor;
    Capabilities capabilities = Xterm();
    capabilities.alternateScreen = c.alternateScreenThere;
    capabilities.controlSequences = c.controlSequences;
    const pid_t child = pty.Start(modes, nullptr, capabilities);
    kill(child, SIGTERM);
    EXPECT_EQ(EndingSignal(child), SIGTERM) << c.what;
    const std::string out = pty.Output();
    for (const std::string& bytes : c.written)
      EXPECT_NE(out.find(bytes), std::string::npos) << c.what << ": " << bytes.substr(1);
    for (const std::string& bytes : c.notWritten)
      EXPECT_EQ(out.find(bytes), std::string::npos) << c.what << ": " << bytes.substr(1);
  }
}

// Non-blocking output is the program's: a descriptor it was given is
// blocking again once it lets go, whichever way it goes.
TEST(TerminalSession, GivenDescriptorIsBlockingAgainOnTheWayOut) {
  Pty pty;
  const int before = pty.FileFlags();
  ASSERT_EQ(before & O_NONBLOCK, 0);
  SessionModes modes;
  modes.nonBlockingOutput = true;
  const pid_t child = pty.Start(modes, nullptr, Xterm(), true);
  EXPECT_NE(pty.FileFlags() & O_NONBLOCK, 0) << "non-blocking while it runs";
  kill(child, SIGTERM);
  EXPECT_EQ(EndingSignal(child), SIGTERM);
  EXPECT_EQ(pty.FileFlags(), before);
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

// Job control as a shell does it: the child leads the session and runs the
// program in a process group of its own (a stop needs a group that is not
// orphaned), takes the terminal back when it stops, and on the test's word
// continues it in the foreground (fg) or the background (bg) or sends it
// SIGTERM. It reports the program's state after each. Started in the
// background, the program is not given the terminal (as after `program &`).
class JobShell {
 public:
  enum State { kRunning = 1, kStopped = 2, kEnded = 3 };

  explicit JobShell(bool background = false) : background_(background) {
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave_, &original_);
    int commands[2];
    int reports[2];
    EXPECT_EQ(pipe(commands), 0);
    EXPECT_EQ(pipe(reports), 0);
    leader_ = fork();
    if (leader_ == 0) {
      close(commands[1]);
      close(reports[0]);
      Lead(commands[0], reports[1]);
    }
    close(commands[0]);
    close(reports[1]);
    commands_ = commands[1];
    reports_ = reports[0];
    EXPECT_EQ(Report(), background ? kStopped : kRunning);
  }
  ~JobShell() {
    close(commands_);
    close(reports_);
    waitpid(leader_, nullptr, 0);
    close(master_);
    close(slave_);
  }

  // 's' SIGTSTP, 'f' fg, 'b' bg, 't' SIGTERM; the state afterwards.
  int Do(char command) {
    EXPECT_EQ(write(commands_, &command, 1), 1);
    return Report();
  }
  int EndingSignal() {
    int signal = 0;
    EXPECT_EQ(read(reports_, &signal, sizeof signal), static_cast<ssize_t>(sizeof signal));
    return signal;
  }
  bool InProgramModes() const {
    termios now{};
    tcgetattr(slave_, &now);
    return !SameSettings(now, original_);
  }
  // The program's modes come back from its own handler, a moment after.
  bool BecomesProgramModes() const {
    for (int i = 0; i < 200 && !InProgramModes(); ++i) usleep(10'000);
    return InProgramModes();
  }

 private:
  int Report() {
    int state = 0;
    EXPECT_EQ(read(reports_, &state, sizeof state), static_cast<ssize_t>(sizeof state));
    return state;
  }

  [[noreturn]] void Lead(int commands, int reports) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);  // a shell takes the terminal back from the background
    int ready[2];
    if (pipe(ready) != 0) _exit(98);
    const pid_t program = fork();
    if (program == 0) {
      setpgid(0, 0);
      if (!background_) tcsetpgrp(slave_, getpid());
      signal(SIGTTOU, SIG_DFL);
      std::string problem;
      auto session = Session::Open(-1, SessionModes{}, Xterm(), problem);
      if (!session) _exit(99);
      session->Enter();
      [[maybe_unused]] const ssize_t said = write(ready[1], "r", 1);
      for (;;) pause();
    }
    setpgid(program, program);
    char byte;
    auto report = [&](int value) {
      [[maybe_unused]] const ssize_t said = write(reports, &value, sizeof value);
    };
    bool stopped = false;
    if (background_) {
      int status = 0;
      stopped = waitpid(program, &status, WUNTRACED) == program && WIFSTOPPED(status);
      report(stopped ? kStopped : kEnded);
    } else {
      [[maybe_unused]] ssize_t got = read(ready[0], &byte, 1);
      report(kRunning);
    }
    while (read(commands, &byte, 1) == 1) {
      if (byte == 'f') tcsetpgrp(slave_, program);
      if (byte == 's') kill(program, SIGTSTP);
      if (byte == 'f' || byte == 'b') kill(program, SIGCONT);
      if (byte == 't') kill(program, SIGTERM);
      // A stop is waited for; a continue or SIGTERM gets a moment, and a
      // running program given SIGTERM must end.
      int status = 0;
      pid_t seen = 0;
      if (byte == 's') {
        seen = waitpid(program, &status, WUNTRACED);
      } else {
        usleep(100'000);
        seen = waitpid(program, &status, WUNTRACED | WNOHANG);
        if (seen == 0 && byte == 't' && !stopped) seen = waitpid(program, &status, WUNTRACED);
      }
      if (byte == 'f' || byte == 'b') stopped = false;
      if (seen == program && WIFSTOPPED(status)) {
        stopped = true;
        tcsetpgrp(slave_, getpgrp());
        report(kStopped);
      } else if (seen == program) {
        report(kEnded);
        report(WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        _exit(0);
      } else {
        report(stopped ? kStopped : kRunning);
      }
    }
    kill(program, SIGKILL);
    _exit(0);
  }

  bool background_;
  int master_ = -1;
  int slave_ = -1;
  termios original_{};
  pid_t leader_ = -1;
  int commands_ = -1;
  int reports_ = -1;
};

TEST(TerminalSession, StopGivesTheTerminalBackAndFgTakesItAgain) {
  JobShell shell;
  EXPECT_TRUE(shell.InProgramModes());
  EXPECT_EQ(shell.Do('s'), JobShell::kStopped);
  EXPECT_FALSE(shell.InProgramModes()) << "stopped in the program's modes";
  EXPECT_EQ(shell.Do('f'), JobShell::kRunning);
  EXPECT_TRUE(shell.BecomesProgramModes()) << "fg without the program's modes";
  EXPECT_EQ(shell.Do('t'), JobShell::kEnded);
  EXPECT_EQ(shell.EndingSignal(), SIGTERM);
  EXPECT_FALSE(shell.InProgramModes());
}

// In the background the program must neither take the terminal nor stop
// on it (SIGTTOU) when continued or ended.
TEST(TerminalSession, InTheBackgroundItLeavesTheTerminalAloneAndStillEnds) {
  JobShell shell;
  EXPECT_EQ(shell.Do('s'), JobShell::kStopped);
  EXPECT_EQ(shell.Do('b'), JobShell::kRunning) << "stopped again when continued in the background";
  EXPECT_FALSE(shell.InProgramModes()) << "took the terminal from the background";
  EXPECT_EQ(shell.Do('f'), JobShell::kRunning);
  EXPECT_TRUE(shell.BecomesProgramModes()) << "fg after bg without the program's modes";
  EXPECT_EQ(shell.Do('s'), JobShell::kStopped);
  EXPECT_EQ(shell.Do('b'), JobShell::kRunning);
  EXPECT_EQ(shell.Do('t'), JobShell::kEnded) << "SIGTERM in the background did not end it";
  EXPECT_EQ(shell.EndingSignal(), SIGTERM);
  EXPECT_FALSE(shell.InProgramModes());
}

// A stopped job gets SIGTERM (as dash's kill sends it, without SIGCONT): it
// ends once continued, the terminal as it was.
TEST(TerminalSession, StoppedThenTerminatedEndsWhenContinued) {
  JobShell shell;
  EXPECT_EQ(shell.Do('s'), JobShell::kStopped);
  EXPECT_EQ(shell.Do('t'), JobShell::kStopped);
  EXPECT_EQ(shell.Do('f'), JobShell::kEnded);
  EXPECT_EQ(shell.EndingSignal(), SIGTERM);
  EXPECT_FALSE(shell.InProgramModes());
}

// Started with &: the kernel stops it before it touches the terminal, bg
// leaves it stopped, and fg starts it as if started in the foreground.
TEST(TerminalSession, StartedInTheBackgroundWaitsStoppedForFg) {
  JobShell shell(true);
  EXPECT_FALSE(shell.InProgramModes()) << "took the terminal from the background";
  EXPECT_EQ(shell.Do('b'), JobShell::kStopped) << "ran on in the background";
  EXPECT_FALSE(shell.InProgramModes()) << "took the terminal when continued in the background";
  EXPECT_EQ(shell.Do('f'), JobShell::kRunning);
  EXPECT_TRUE(shell.BecomesProgramModes()) << "fg without the program's modes";
  EXPECT_EQ(shell.Do('t'), JobShell::kEnded);
  EXPECT_EQ(shell.EndingSignal(), SIGTERM);
  EXPECT_FALSE(shell.InProgramModes());
}

// Killed while it waits in the background, it ends without having touched
// the terminal.
TEST(TerminalSession, StartedInTheBackgroundAndTerminatedEndsUntouched) {
  JobShell shell(true);
  EXPECT_EQ(shell.Do('t'), JobShell::kStopped);
  EXPECT_EQ(shell.Do('b'), JobShell::kEnded);
  EXPECT_EQ(shell.EndingSignal(), SIGTERM);
  EXPECT_FALSE(shell.InProgramModes());
}

// A job in a process group that no shell looks after (orphaned) cannot be
// stopped: Enter() says so and the terminal is left as it was.
TEST(TerminalSession, AnOrphanedBackgroundJobGetsFalseAndTheTerminalAlone) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  const pid_t leader = fork();
  if (leader == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    const pid_t middle = fork();
    if (middle == 0) {
      const pid_t self = getpid();
      if (fork() == 0) {
        setpgid(0, 0);
        // Orphaned once the middle process has gone.
        while (getppid() == self) usleep(1'000);
        std::string problem;
        auto session = Session::Open(-1, SessionModes{}, Xterm(), problem);
        const char answer = !session ? 'n' : session->Enter() ? 't' : 'f';
        [[maybe_unused]] const ssize_t written = write(said[1], &answer, 1);
        _exit(0);
      }
      _exit(0);
    }
    close(said[1]);  // a job that ends without a word ends the test's read
    waitpid(middle, nullptr, 0);
    for (;;) pause();  // holds the session until the test is done
  }
  close(said[1]);
  char answer = 0;
  EXPECT_EQ(read(said[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'f');
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(SameSettings(after, before));
  pollfd watch{master, POLLIN, 0};
  EXPECT_EQ(poll(&watch, 1, 100), 0) << "wrote to the terminal";
  kill(leader, SIGKILL);
  waitpid(leader, nullptr, 0);
  close(said[0]);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace terminal
