#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/terminal_capabilities.h"

namespace terminal {

// Why Enter() failed, for the program's one line on standard error.
inline constexpr const char* kNoForeground =
    "in the background, with no shell to bring it to the foreground";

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
// Started in the background (`program &`), a program touches nothing of the
// terminal before its process group owns it (tcgetpgrp() == getpgrp()):
// Enter() first sets the terminal's settings unchanged with SIGTTOU let
// through, so that the kernel stops the job with SIGTTOU as it stops any
// background job that sets the terminal (a pager or an editor started with &
// stops the same way), and the shell reports it stopped. `fg` continues it
// in the foreground, and it starts there as if started there; `bg` leaves it
// in the background, and it stops again. Killed while it waits, it leaves the
// terminal as it was, having never changed it. A process group that cannot
// stop (orphaned: no shell looks after it) gets false from Enter(), the
// terminal untouched. With SIGTTOU ignored, the kernel lets the background
// job take the terminal, as it would any program's.
//
// Taking news (TakeResized, TakeContinued, TakeInterrupts) costs no system
// call while there is none, so that a program may ask between any two keys.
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

  // False only for the orphaned background job (see above).
  bool Enter();
  void Leave();
  bool Entered() const;

  int Descriptor() const { return fd_; }
  // A descriptor that becomes readable when a signal wants the program's
  // attention (resize, continue, break); for poll() beside Descriptor().
  // When poll() finds it readable, ClearWake() empties it; the Take calls
  // below then tell what it was for.
  int WakeDescriptor() const;
  void ClearWake();
  // Writes all of it; false once the terminal takes nothing more.
  bool Write(std::string_view bytes);
  // The size in character cells; false when the terminal does not tell.
  bool Size(int& columns, int& rows) const;

  // Each true once after the event.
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
