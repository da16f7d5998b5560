/*
 * Checks how the word file is looked up, opened and read. Most tests build real files, links or
 * directories in a TempDirectory, then call the lookup functions directly or take a WordFile
 * through Open, Read and Close. Those three return 0 or an errno value, and Read reports the end
 * of the file as success with a count of 0. Names that differ in case alone must be able to stand
 * side by side, so the temporary folder needs a case-sensitive file system.
 */
#include "host/word_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace versemill::host {
namespace {

// Owns a fresh directory for one test and removes it with its contents at the end of the scope.
class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds the
    // real path afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "versemill-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDirectory() {
    // The error_code overloads report failures here instead of throwing out of the destructor. The
    // owner's rights are put back first, since entries cannot be removed from a directory without
    // write permission.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << content;
  }
  void MakeDirectory(const std::string& name) const {
    std::filesystem::create_directory(path_ + "/" + name);
  }

 private:
  std::string path_;
};

// Reads on until a block of 0 bytes. blockSize may not exceed the 1024 bytes of the buffer, as the
// span is built from it unchecked.
std::string ReadAll(WordFile& file, std::size_t blockSize = 1024) {
  std::string content;
  std::array<std::uint8_t, 1024> buffer{};
  for (;;) {
    std::size_t n = 0;
    EXPECT_EQ(file.Read(std::span<std::uint8_t>(buffer.data(), blockSize), n), 0);
    if (n == 0) return content;
    content.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
}

TEST(HostWordFile, ExactNameIsTakenFirst) {
  TempDirectory dir;
  dir.Write("HAIKU.DAT", "upper\r\n");
  dir.Write("haiku.dat", "exact\r\n");
  dir.Write("Haiku.Dat", "mixed\r\n");
  EXPECT_EQ(FindNameIgnoringCase(dir.path(), "haiku.dat"), "haiku.dat");
  WordFile file({dir.path()});
  ASSERT_EQ(file.Open(), 0);
  EXPECT_EQ(ReadAll(file), "exact\r\n");
  EXPECT_EQ(file.Close(), 0);
}

TEST(HostWordFile, NameIsMatchedWithoutRegardToCase) {
  TempDirectory dir;
  dir.Write("HAIKU.DAT", "upper\r\n");
  EXPECT_EQ(FindNameIgnoringCase(dir.path(), "haiku.dat"), "HAIKU.DAT");
  WordFile file({dir.path()});
  ASSERT_EQ(file.Open(), 0);
  EXPECT_EQ(ReadAll(file), "upper\r\n");
  EXPECT_EQ(file.Close(), 0);
}

TEST(HostWordFile, SeveralOtherSpellingsGiveTheFirstInByteOrder) {
  TempDirectory dir;
  dir.Write("haiku.DAT", "b");
  dir.Write("HAIKU.dat", "a");
  // H (0x48) sorts before h (0x68), whichever file was created first.
  EXPECT_EQ(FindNameIgnoringCase(dir.path(), "haiku.dat"), "HAIKU.dat");
}

TEST(HostWordFile, NoFileIsNoSuchFile) {
  TempDirectory dir;
  dir.Write("haiku.txt", "x");
  dir.Write("haiku.dat~", "x");
  EXPECT_EQ(FindNameIgnoringCase(dir.path(), "haiku.dat"), std::nullopt);
  WordFile file({dir.path()});
  EXPECT_EQ(file.Open(), ENOENT);
}

TEST(HostWordFile, ADirectoryOfThatNameIsRefusedAtTheOpen) {
  for (const char* name : {"haiku.dat", "HAIKU.DAT"}) {
    TempDirectory dir;
    dir.MakeDirectory(name);
    WordFile file({dir.path()});
    EXPECT_EQ(file.Open(), EISDIR) << name;
  }
}

TEST(HostWordFile, TheExactNameWinsEvenWhenItIsADirectory) {
  TempDirectory dir;
  dir.MakeDirectory("haiku.dat");
  // A regular file stands ready under another spelling, but the search does not go on to it.
  dir.Write("HAIKU.DAT", "upper");
  WordFile file({dir.path()});
  EXPECT_EQ(file.Open(), EISDIR);
}

TEST(HostWordFile, AFifoOrADeviceOfThatNameIsRefusedWithoutBlocking) {
  TempDirectory dir;
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
  // blocking open would hang the test.
  ASSERT_EQ(mkfifo((dir.path() + "/haiku.dat").c_str(), 0600), 0);
  WordFile fifo({dir.path()});
  EXPECT_EQ(fifo.Open(), ENODEV);

  TempDirectory devices;
  // The link leads to a device whose data never ends.
  std::filesystem::create_symlink("/dev/zero", devices.path() + "/HAIKU.DAT");
  WordFile endless({devices.path()});
  EXPECT_EQ(endless.Open(), ENODEV);
}

TEST(HostWordFile, AFileThatMayNotBeReadGivesTheOpenError) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  TempDirectory dir;
  dir.Write("haiku.dat", "secret");
  chmod((dir.path() + "/haiku.dat").c_str(), 0);
  WordFile file({dir.path()});
  EXPECT_EQ(file.Open(), EACCES);
}

TEST(HostWordFile, AnOpenThatFailsGivesItsErrno) {
  TempDirectory dir;
  dir.Write("not-a-directory", "x");
  WordFile file({dir.path() + "/not-a-directory"});
  // A file used as a folder must show up as its own error and not as ENOENT.
  EXPECT_EQ(file.Open(), ENOTDIR);
}

TEST(HostWordFile, ReadsInBlocksUpToTheBufferSize) {
  TempDirectory dir;
  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>('a' + i % 26);
  dir.Write("haiku.dat", content);
  WordFile file({dir.path()});
  ASSERT_EQ(file.Open(), 0);
  std::array<std::uint8_t, 1024> buffer{};
  std::size_t n = 0;
  ASSERT_EQ(file.Read(buffer, n), 0);
  EXPECT_EQ(n, 1024u);
  // The reads share one position: after the first 1024 bytes, the other 1976 make 19 blocks of 100
  // and one of 76.
  EXPECT_EQ(ReadAll(file, 100), content.substr(1024));
  ASSERT_EQ(file.Read(buffer, n), 0);
  EXPECT_EQ(n, 0u);  // the end, again
  EXPECT_EQ(file.Close(), 0);
}

TEST(HostWordFile, AFailedReadGivesItsErrno) {
  // Reading the process's own memory at address 0 fails with EIO.
  TempDirectory dir;
  ASSERT_EQ(symlink("/proc/self/mem", (dir.path() + "/haiku.dat").c_str()), 0);
  WordFile file({dir.path()});
  ASSERT_EQ(file.Open(), 0);
  std::array<std::uint8_t, 1024> buffer{};
  // Starting from 99 shows that a failing Read itself sets the count to 0.
  std::size_t n = 99;
  EXPECT_EQ(file.Read(buffer, n), EIO);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(file.Close(), 0);
}

TEST(HostWordFile, ReadingOrClosingWithoutAnOpenFileIsAnError) {
  WordFile file({"/nonexistent-directory-of-versemill"});
  EXPECT_EQ(file.Open(), ENOENT);
  std::array<std::uint8_t, 16> buffer{};
  std::size_t n = 0;
  // The failed Open leaves nothing open, so the later calls give EBADF and not the earlier ENOENT.
  EXPECT_EQ(file.Read(buffer, n), EBADF);
  EXPECT_EQ(file.Close(), EBADF);
}

TEST(HostWordFile, TheFoldersAreTheCurrentOneThenShareBesideTheExecutables) {
  // share/versemill replaces the last two parts of an absolute path: /usr/local/bin/versemill
  // gives /usr/local/share/versemill, and /versemill stays at the root. A relative or empty path
  // adds no folder.
  const struct {
    const char* executable;
    std::vector<std::string> folders;
  } cases[] = {
      {"/home/ann/.local/bin/versemill", {".", "/home/ann/.local/share/versemill"}},
      {"/usr/local/bin/versemill", {".", "/usr/local/share/versemill"}},
      {"/versemill", {".", "/share/versemill"}},
      {"bin/versemill", {"."}},
      {"", {"."}},
  };
  for (const auto& c : cases) EXPECT_EQ(WordFileFolders(c.executable), c.folders) << c.executable;
}

TEST(HostWordFile, TheFirstFolderWithAnEntryOfThatNameWins) {
  TempDirectory current;
  TempDirectory installed;
  const std::string missing = installed.path() + "/no-such-folder";
  installed.Write("haiku.dat", "installed");
  current.Write("HAIKU.DAT", "current");
  TempDirectory withDirectory;
  withDirectory.MakeDirectory("haiku.dat");
  // Folder order outranks spelling: HAIKU.DAT in the first folder beats the exact haiku.dat in the
  // second. A missing folder is passed over, but a directory named haiku.dat ends the search,
  // although Open would refuse it.
  const struct {
    std::vector<std::string> folders;
    std::optional<std::string> path;
  } cases[] = {
      {{current.path(), installed.path()}, current.path() + "/HAIKU.DAT"},
      {{missing, installed.path()}, installed.path() + "/haiku.dat"},
      {{installed.path(), current.path()}, installed.path() + "/haiku.dat"},
      {{withDirectory.path(), installed.path()}, withDirectory.path() + "/haiku.dat"},
      {{missing}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindWordFile(c.folders, "haiku.dat"), c.path) << c.folders.front();
  }
}

TEST(HostWordFile, OpensTheFileOfTheFirstFolderThatHasOne) {
  TempDirectory empty;
  TempDirectory installed;
  installed.Write("haiku.dat", "installed words");
  // An existing folder without the file is passed over as well.
  WordFile file({empty.path(), installed.path()});
  ASSERT_EQ(file.Open(), 0);
  EXPECT_EQ(ReadAll(file), "installed words");
}

}  // namespace
}  // namespace versemill::host
