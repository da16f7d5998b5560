#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/terminal_capabilities.h"

namespace terminal {

// What a program asks of the terminal while it runs.
struct SessionModes {
  // Ctrl-C interrupts and Ctrl-Z stops, as at the shell; Ctrl-\ is a key
  // all the same. Without, every key is a byte to read (Ctrl-C too).
  bool signalKeys = false;
  // A line feed written goes out as CR LF, as at the shell.
  bool outputProcessing = false;
  // The picture goes on the alternate screen (where the terminal has one).
  bool alternateScreen = false;
  bool hideCursor = false;
  // Writes that the terminal cannot take at once fail with EAGAIN instead
  // of waiting.
  bool nonBlockingOutput = false;
  // SIGINT is the program's break, counted by TakeInterrupts(); without,
  // it ends the program like SIGTERM.
  bool interruptIsBreak = false;
  // A closed standard output is an error the program handles, not an end.
  bool ignoreBrokenPipe = false;
};

// The controlling terminal for the length of a run, and the one signal
// policy of the three programs.
//
// Enter() saves the terminal's settings and puts it in the program's modes
// (also xterm's meta-sends-escape, so that Alt with a key arrives as Esc and
// the key); Leave() puts back exactly what was saved, resets the colours and
// shows the cursor. Every other way out does the same: the ending signals
// (TERM, HUP, QUIT, INT unless it is the break, PIPE unless ignored, USR1,
// USR2, ALRM, VTALRM, PROF and the crash signals) give the terminal back and
// then end the program by that signal, so that its exit status is 128 + n.
// TSTP, TTIN and TTOU give it back before the program stops; CONT takes it
// again (in the foreground only) and TakeContinued() tells the program to
// redraw. Nothing waits on the terminal from the background: a handler
// touches it only while the program's process group owns it, with SIGTTOU
// blocked. A signal ignored at the start stays ignored. The handlers only
// write prepared bytes and call tcsetattr().
//
// One session per process.
class Session {
 public:
  // fd: a terminal descriptor to use (not closed at the end), or -1 to open
  // /dev/tty. nullptr with the reason in `problem` when it is no terminal.
  static std::unique_ptr<Session> Open(int fd, const SessionModes& modes,
                                       const Capabilities& capabilities, std::string& problem);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Enter();
  void Leave();
  bool Entered() const;

  int Descriptor() const { return fd_; }
  // A descriptor that becomes readable when a signal wants the program's
  // attention (resize, continue, break); for poll() beside Descriptor().
  int WakeDescriptor() const;
  // Writes all of it; false once the terminal takes nothing more.
  bool Write(std::string_view bytes);
  // The size in character cells; false when the terminal does not tell.
  bool Size(int& columns, int& rows) const;

  // Each true once after the event; drains the wake descriptor.
  bool TakeResized();
  // After a stop: the terminal is in the program's modes again, but what it
  // shows is someone else's.
  bool TakeContinued();
  // SIGINTs since the last call (with interruptIsBreak).
  int TakeInterrupts();

  // Bytes written on every way out, in the default colours and before the
  // normal screen comes back (a cursor position, a clearing); at most a few
  // dozen.
  void SetLeaveExtra(std::string_view bytes);

  // The program's own work around a stop: beforeStop runs in the stop
  // handler before the terminal is given back and the program stops,
  // afterContinue once it runs again. Both run in a signal handler and may
  // only do what is safe there.
  static void SetStopHooks(void (*beforeStop)(), void (*afterContinue)());

 private:
  Session(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_;
  bool owned_;
};

}  // namespace terminal
