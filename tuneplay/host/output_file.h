#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tuneplay {

// Why a target of this file type (the S_IFMT bits of st_mode) is not
// replaced; no value for a regular file.
std::optional<std::string> RefusalOfTarget(mode_t type);

// A file that the tool writes, whole or not at all.
//
// The bytes go to a new file beside the target, made with O_EXCL|O_NOFOLLOW
// under a random name (".<name>.XXXXXXXXXXXX"), so that no link planted
// anywhere is ever followed. Commit flushes it to disk (fsync) and renames it
// over the target; until then, and after any failure, the target is as it
// was. The temporary file is removed on every failure, when the object goes
// without Commit, and on SIGINT, SIGTERM or SIGHUP while it is open (one
// such file at a time in a process). A target that exists and is not a
// regular file (a folder, a device, a FIFO, a socket, a symbolic link) is
// refused and never opened.
//
// Standard output is written directly.
//
// Every reason is one line without the file's name: "No space left on
// device", "a FIFO, not a regular file".
class OutputFile {
 public:
  enum class Kind {
    kData,     // read and write as a new file gets them (0666 less the umask)
    kProgram,  // 0755: a program anyone may run
  };

  // Opens the temporary file for `path`; nullptr, with the reason, when the
  // target is refused or no file can be made beside it.
  static std::unique_ptr<OutputFile> Create(const std::string& path, Kind kind,
                                            std::string& whyNot);
  static std::unique_ptr<OutputFile> StandardOutput();

  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where a writer that seeks (the WAV file's header) writes itself; it
  // reports its own failures, and Commit is not called after one.
  int Descriptor() const { return fd_; }

  // Appends every byte; false, with Error() set, on the first failure, and
  // nothing is written after it.
  bool Write(std::string_view bytes);

  // Puts the file in the target's place. False with Error() set when that
  // fails or a write failed before; the target is then as it was.
  bool Commit();

  const std::string& Error() const { return error_; }

 private:
  OutputFile(int fd, std::string temporary, std::string path, mode_t mode);
  bool Fail(int error);
  void Discard();

  int fd_;
  std::string temporary_;  // empty for standard output
  std::string path_;
  mode_t mode_;
  std::string error_;
};

// A file made whole in memory, from these parts one after another, written
// as an OutputFile. The reason when it fails.
std::optional<std::string> WriteWholeFile(const std::string& path, OutputFile::Kind kind,
                                          std::initializer_list<std::string_view> parts);

}  // namespace tuneplay
