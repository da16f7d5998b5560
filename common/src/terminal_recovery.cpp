/*
 * Keeps a terminal's settings and a program's closing bytes in a small file, and uses them to
 * bring the terminal back. KeepForRecovery writes one line of settings followed by the raw bytes;
 * ResetTerminal reads both, applies them and deletes the file. Both find the file through the
 * terminal's device number and check its folder first. Where there is no file or its settings do
 * not parse, ResetTerminal falls back on usual settings and a general way out.
 */
#include "common/terminal_recovery.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/full_write.h"

namespace terminal {
namespace {

constexpr std::size_t kLongestFile = 1024;

// The way out of a program that is not there to say it: CAN ends a sequence
// cut short, then colours, cursor, meta-sends-escape and the normal screen.
constexpr std::string_view kGenericLeave = "\x18\x1b[0m\x1b[?25h\x1b[?1036r\x1b[?1049l";

template <typename Flag>
bool ParseHex(std::string_view field, Flag& value) {
  // The whole field must be hex digits. The value is compared after narrowing, so 100 is refused
  // for a control character of one byte, where it would become 0.
  unsigned long parsed = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed, 16);
  if (error != std::errc{} || end != field.data() + field.size() || field.empty()) return false;
  value = static_cast<Flag>(parsed);
  return static_cast<unsigned long>(value) == parsed;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Whether the folder is the user's own and no one else's; made first with
// `make`.
bool UsableFolder(const std::string& folder, bool make) {
  // A folder that already exists is no failure here; the checks below decide whether it is used.
  if (make && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  // lstat() does not follow a symbolic link, so a link in the folder's place is refused as no
  // directory. A mode of 0750 is refused too, since 0750 & 077 is not 0.
  return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(kLongestFile, '\0');
  std::size_t length = 0;
  // A read may bring only part of the file, so it goes on until the end, an error or a full
  // buffer, and keeps what has come.
  for (;;) {
    const ssize_t got = read(fd, text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    if (length == text.size()) break;
  }
  close(fd);
  text.resize(length);
  return text;
}

// The shell's usual line settings back on, the rest as it is.
termios UsualSettings(termios now) {
  // Enter sends CR, and ICRNL makes it the NL that ends a line under ICANON. IGNCR would drop that
  // CR and INLCR would turn NL into CR, so both are cleared.
  now.c_iflag |= ICRNL | IXON;
  now.c_iflag &= ~(INLCR | IGNCR);
  now.c_oflag |= OPOST | ONLCR;
  now.c_lflag |= ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK;
  return now;
}

}  // namespace

std::string SettingsText(const termios& settings) {
  // Room for a colon, the hex digits of one flag word and the closing zero.
  char field[16];
  std::snprintf(field, sizeof field, "%lx", static_cast<unsigned long>(settings.c_iflag));
  std::string text = field;
  for (const tcflag_t flag : {settings.c_oflag, settings.c_cflag, settings.c_lflag}) {
    std::snprintf(field, sizeof field, ":%lx", static_cast<unsigned long>(flag));
    text += field;
  }
  for (const cc_t character : settings.c_cc) {
    std::snprintf(field, sizeof field, ":%x", static_cast<unsigned>(character));
    text += field;
  }
  return text;
}

std::optional<termios> SettingsFromText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    // The last field has no colon after it and runs to the end of the text. Empty text gives one
    // empty field, which the count below refuses.
    fields.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  termios settings{};
  // Four flag words and NCCS control characters, exactly as SettingsText() writes them; a line
  // from a system with another NCCS is refused.
  if (fields.size() != 4 + NCCS) return std::nullopt;
  if (!ParseHex(fields[0], settings.c_iflag) || !ParseHex(fields[1], settings.c_oflag) ||
      !ParseHex(fields[2], settings.c_cflag) || !ParseHex(fields[3], settings.c_lflag))
    return std::nullopt;
  for (int i = 0; i < NCCS; ++i)
    if (!ParseHex(fields[4 + i], settings.c_cc[i])) return std::nullopt;
  // The line speeds live in c_cflag on Linux; cfget*speed() read them there.
  return settings;
}

std::string RecoveryFolder(const char* runtimeDirectory, unsigned uid) {
  // An unset, empty or relative value leads to the folder under /tmp, which carries the user's
  // number because /tmp is shared.
  if (runtimeDirectory != nullptr && runtimeDirectory[0] == '/')
    return std::string(runtimeDirectory) + "/terminal-settings";
  return "/tmp/terminal-settings-" + std::to_string(uid);
}

std::string RecoveryFile(int fd) {
  unsigned device = 0;
  if (ioctl(fd, TIOCGDEV, &device) != 0) return {};
  char name[32];
  // The device number is in hex: /dev/pts/3 is major 136, minor 3, which gives tty-8803.
  std::snprintf(name, sizeof name, "/tty-%x", device);
  return RecoveryFolder(std::getenv("XDG_RUNTIME_DIR"), getuid()) + name;
}

bool KeepForRecovery(const std::string& path, const termios& found, std::string_view leave) {
  if (path.empty() || !UsableFolder(FolderOf(path), true)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The settings hold no newline, so the first one in the file ends them, and the closing bytes
  // may contain more.
  const bool written = common::WriteFully(fd, SettingsText(found) + "\n" + std::string(leave));
  close(fd);
  return written;
}

int ResetTerminal(std::string_view programName) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios now{};
  if (fd < 0 || tcgetattr(fd, &now) != 0) {
    std::fprintf(stderr, "%.*s: no terminal to reset (%s)\n", static_cast<int>(programName.size()),
                 programName.data(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return 1;
  }
  const std::string path = RecoveryFile(fd);
  // The folder is not made here: without it there is no file to read.
  const std::optional<std::string> kept =
      path.empty() || !UsableFolder(FolderOf(path), false) ? std::nullopt : ReadSmallFile(path);
  std::optional<termios> settings;
  std::string_view leave = kGenericLeave;
  if (kept) {
    const std::size_t lineEnd = kept->find('\n');
    settings = SettingsFromText(std::string_view(*kept).substr(0, lineEnd));
    // The closing bytes are used only when the line before them parses. They are a view into
    // `kept`, which must outlive the write below.
    if (settings && lineEnd != std::string::npos)
      leave = std::string_view(*kept).substr(lineEnd + 1);
  }
  common::WriteFully(fd, leave);
  // The usual settings build on those in force now, so flags they do not touch stay as they are.
  const termios back = settings ? *settings : UsualSettings(now);
  tcsetattr(fd, TCSANOW, &back);
  if (kept) {
    // The file goes even when its settings did not parse, so the next reset does not meet it
    // again.
    unlink(path.c_str());
    rmdir(FolderOf(path).c_str());  // when it is left empty
  }
  close(fd);
  return 0;
}

std::optional<int> AnswerReset(int argc, const char* const* argv, std::string_view programName) {
  if (argc < 2 || argv[1] == nullptr || std::string_view(argv[1]) != "--reset-terminal")
    return std::nullopt;
  return ResetTerminal(programName);
}

}  // namespace terminal
