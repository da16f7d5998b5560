/*
 * Writes a file under a temporary name and renames it over the target once it is complete. Create
 * checks the target, opens the temporary file and arms the signal handlers; Write appends, and
 * Commit or Discard ends the file's life and disarms them. The handlers share pendingPath and
 * pending with this code, which is why one such file can be open at a time. The first error is
 * kept in error_ and makes later writes and Commit fail.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#include "common/full_write.h"

namespace tuneplay {
namespace {

// The temporary file's name is this much of the target's at most, so that
// the dot and the random part still fit in a file name.
constexpr std::size_t kMostNameBytes = 200;
constexpr int kTries = 100;
constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};

// The temporary file now open, for the signal handler: it may only read
// these, and the code that changes them blocks the signals while it does.
char pendingPath[PATH_MAX];
volatile std::sig_atomic_t pending = 0;
std::array<struct sigaction, kCleanupSignals.size()> previousActions;

// Runs at any moment, so it keeps to async-signal-safe calls, and the path is a plain array rather
// than a std::string.
extern "C" void RemovePendingAndStop(int signal) {
  if (pending != 0) ::unlink(pendingPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered when the handler returns: the usual end by the signal
}

// Holds the cleanup signals off for as long as it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kCleanupSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  // Puts back the mask found on entry instead of unblocking, so a signal the caller had already
  // blocked stays blocked.
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Call with the signals held.
void Arm(const std::string& temporary) {
  // Copies the closing NUL as well; Create has already turned away any name that would not leave
  // room for it.
  std::memcpy(pendingPath, temporary.c_str(), temporary.size() + 1);
  pending = 1;
  struct sigaction action {};
  action.sa_handler = RemovePendingAndStop;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
    ::sigaction(kCleanupSignals[i], nullptr, &previousActions[i]);
    // A signal ignored (nohup) stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) {
      ::sigaction(kCleanupSignals[i], &action, nullptr);
    }
  }
}

// Runs after the temporary file has been renamed or unlinked, so the handlers stay in place for as
// long as there is a file to remove.
void Disarm() {
  const SignalsHeld held;
  for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
    ::sigaction(kCleanupSignals[i], &previousActions[i], nullptr);
  }
  pending = 0;
}

std::string RandomPart() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz234567";
  std::random_device random;
  std::string part(12, ' ');
  // There are 32 letters, so the low five bits of each random number pick one evenly; twelve
  // letters make 60 bits.
  for (char& letter : part) letter = kLetters[random() & 31];
  return part;
}

mode_t ModeOf(OutputFile::Kind kind) {
  if (kind == OutputFile::Kind::kProgram) return 0755;
  // The umask can be read only by setting it, hence the second call that puts it back. With a mask
  // of 022 a data file gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> RefusalOfTarget(mode_t type) {
  switch (type & S_IFMT) {
    case S_IFREG:
      return std::nullopt;
    case S_IFDIR:
      return "a folder, not a regular file";
    case S_IFCHR:
    case S_IFBLK:
      return "a device, not a regular file";
    case S_IFIFO:
      return "a FIFO, not a regular file";
    case S_IFSOCK:
      return "a socket, not a regular file";
    case S_IFLNK:
      return "a symbolic link, not a regular file";
    default:
      return "not a regular file";
  }
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, Kind kind,
                                               std::string& whyNot) {
  struct stat status {};
  if (path.empty()) {
    whyNot = std::strerror(ENOENT);
    return nullptr;
  }
  // lstat looks at a symbolic link itself, so a link is refused even when it points to a regular
  // file. ENOENT is the one failure that lets the work go on, as the target may be new.
  if (::lstat(path.c_str(), &status) == 0) {
    if (auto refusal = RefusalOfTarget(status.st_mode)) {
      whyNot = *refusal;
      return nullptr;
    }
  } else if (errno != ENOENT) {
    whyNot = std::strerror(errno);
    return nullptr;
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // At most 1 + 200 + 1 + 12 = 214 bytes result, below Linux's usual limit of 255 for a file name.
  const std::string name = path.substr(folder.size(), kMostNameBytes);
  // Held from before the open until the object is built: a signal between open and Arm would
  // otherwise end the program and leave the file behind.
  const SignalsHeld held;
  for (int i = 0; i < kTries; ++i) {
    const std::string temporary = folder + "." + name + "." + RandomPart();
    if (temporary.size() >= sizeof pendingPath) {
      whyNot = std::strerror(ENAMETOOLONG);
      return nullptr;
    }
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      Arm(temporary);
      return std::unique_ptr<OutputFile>(new OutputFile(fd, temporary, path, ModeOf(kind)));
    }
    // Only a name already taken is worth another random one; other errors would come back at each
    // try.
    if (errno != EEXIST) {
      whyNot = std::strerror(errno);
      return nullptr;
    }
  }
  whyNot = "no new file could be made beside it";
  return nullptr;
}

std::unique_ptr<OutputFile> OutputFile::StandardOutput() {
  return std::unique_ptr<OutputFile>(new OutputFile(STDOUT_FILENO, "", "", 0));
}

OutputFile::OutputFile(int fd, std::string temporary, std::string path, mode_t mode)
    : fd_(fd), temporary_(std::move(temporary)), path_(std::move(path)), mode_(mode) {}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Write(std::string_view bytes) {
  if (!error_.empty()) return false;
  // Cleared so that an old errno is not reported if WriteFully fails without setting one; EIO then
  // stands in.
  errno = 0;
  if (common::WriteFully(fd_, bytes)) return true;
  return Fail(errno != 0 ? errno : EIO);
}

bool OutputFile::Commit() {
  if (!error_.empty()) {
    Discard();
    return false;
  }
  if (temporary_.empty()) return true;
  // Mode and contents are settled before the rename, so the target's name never shows a file still
  // at 0600 or not yet flushed.
  if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  // Forgotten before the close, so that Discard does not close the same number again if close or
  // rename fails.
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail(errno);
  temporary_.clear();
  Disarm();
  return true;
}

bool OutputFile::Fail(int error) {
  if (error_.empty()) error_ = std::strerror(error);
  Discard();
  return false;
}

void OutputFile::Discard() {
  // An empty name means standard output, a committed file or one already discarded. That makes
  // repeated calls harmless, such as the destructor's after Fail, and leaves standard output open.
  if (temporary_.empty()) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  temporary_.clear();
  Disarm();
}

std::optional<std::string> WriteWholeFile(const std::string& path, OutputFile::Kind kind,
                                          std::initializer_list<std::string_view> parts) {
  std::string why;
  const auto out = OutputFile::Create(path, kind, why);
  if (!out) return why;
  // The results can be ignored: after a failure the remaining writes return at once, and Commit
  // reports the first error.
  for (const std::string_view part : parts) out->Write(part);
  if (!out->Commit()) return out->Error();
  return std::nullopt;
}

}  // namespace tuneplay
