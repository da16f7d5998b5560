#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

// Getting a terminal back after a program was killed with SIGKILL, which no
// program can clean up after.
//
// While a program holds the terminal, the settings it found there (the
// shell's own) and the bytes it would write on its way out are kept in a
// file of the user's: $XDG_RUNTIME_DIR/terminal-settings/ (else
// /tmp/terminal-settings-<uid>/, made mode 0700 and refused when it is not
// the user's own), one file a terminal, named by its device number. Every
// way out but SIGKILL removes it, and the folder when it is left empty. `<program>
// --reset-terminal`, typed in the broken terminal, puts those settings back, writes those bytes
// (normal screen, cursor shown, colours reset, xterm's meta-sends-escape as it was) and removes the
// file; without a file it turns the shell's usual line settings back on (echo, line editing, CR to
// NL, signal keys, output processing), keeping the rest (iutf8 included), and writes the same bytes
// with the alternate screen's end.
namespace terminal {

// The settings as `stty -g` prints them (and `stty` takes them back):
// iflag:oflag:cflag:lflag and the NCCS control characters, in hex.
std::string SettingsText(const termios& settings);
// The settings of such a line (spaces around it allowed); nullopt when it is
// not one.
std::optional<termios> SettingsFromText(std::string_view text);

// The folder for the files: XDG_RUNTIME_DIR's value when it is an absolute
// path, else /tmp/terminal-settings-<uid>.
std::string RecoveryFolder(const char* runtimeDirectory, unsigned uid);

// The file for the terminal on fd (its device number through TIOCGDEV, so
// that /dev/tty and /dev/pts/N name the same file); empty when the device
// cannot be told. Its folder is made and checked when the file is written,
// checked when it is read.
std::string RecoveryFile(int fd);

// Keeps the settings a program found and its way out in the file; false
// when it could not.
bool KeepForRecovery(const std::string& path, const termios& found, std::string_view leave);

// What `--reset-terminal` does, on /dev/tty; the exit code (0, or 1 with a
// line on standard error when there is no terminal).
int ResetTerminal(std::string_view programName);

// For each program's main: --reset-terminal as the first argument; its exit
// code, or nullopt when not asked for.
std::optional<int> AnswerReset(int argc, const char* const* argv, std::string_view programName);

}  // namespace terminal
