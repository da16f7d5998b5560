/*
 * Checks that OutputFile replaces a file in one step or leaves it alone. Create opens a temporary
 * file beside the target, Write fills it, and Commit puts it in the target's place; destroying the
 * object or a signal before Commit removes it. The fixture keeps an "old" target in a fresh
 * folder, so the tests can tell from its contents, the folder's names and the file modes which of
 * these happened.
 */
#include "host/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tuneplay {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;

TEST(RefusalOfTarget, OnlyARegularFileIsReplaced) {
  struct Case {
    mode_t type;
    const char* refusal;  // nullptr: replaced
  };
  const std::vector<Case> cases = {
      {S_IFREG, nullptr},
      {S_IFDIR, "a folder, not a regular file"},
      {S_IFCHR, "a device, not a regular file"},
      {S_IFBLK, "a device, not a regular file"},
      {S_IFIFO, "a FIFO, not a regular file"},
      {S_IFSOCK, "a socket, not a regular file"},
      {S_IFLNK, "a symbolic link, not a regular file"},
  };
  for (const Case& c : cases) {
    // Permission bits are mixed in, as in a real st_mode, so the type has to be masked out before
    // it is compared.
    const auto refusal = RefusalOfTarget(c.type | 0644);
    EXPECT_EQ(refusal.value_or("replaced"), c.refusal ? c.refusal : "replaced") << c.type;
  }
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/output_file_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    target_ = dir_ + "/song.tune";
    std::ofstream(target_, std::ios::binary) << "old";
    // The umask belongs to the whole process and decides the modes checked below, so it is set to
    // a known value here and the old one is put back in TearDown.
    umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(umask_);
    fs::remove_all(dir_);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // The order of a directory listing is unspecified. Once sorted, the temporary name comes
    // first, since '.' is below 's'.
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t ModeOf(const std::string& path) {
    // lstat does not follow a symbolic link, so the mode is that of the entry itself.
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
  }

  std::string dir_;
  std::string target_;
  mode_t umask_ = 0;
};

TEST_F(OutputFileTest, TheTargetIsAsItWasUntilCommitReplacesIt) {
  std::string why;
  auto out = OutputFile::Create(target_, OutputFile::Kind::kData, why);
  ASSERT_NE(out, nullptr) << why;
  EXPECT_TRUE(out->Write("new "));
  EXPECT_TRUE(out->Write("bytes"));
  EXPECT_EQ(Read(target_), "old");
  const auto names = Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_THAT(names[0], MatchesRegex("\\.song\\.tune\\.[a-z2-7]{12}"));
  EXPECT_EQ(ModeOf(dir_ + "/" + names[0]), 0600u);  // nobody reads a half-written file
  EXPECT_TRUE(out->Commit()) << out->Error();
  EXPECT_EQ(Read(target_), "new bytes");
  EXPECT_EQ(Names(), std::vector<std::string>{"song.tune"});
  // Plain data ends with 0666 less the umask: 0666 without 022 is 0644. The 0600 of the temporary
  // file must not survive the commit.
  EXPECT_EQ(ModeOf(target_), 0644u);
}

TEST_F(OutputFileTest, WithoutCommitTheTemporaryFileGoes) {
  std::string why;
  auto out = OutputFile::Create(target_, OutputFile::Kind::kData, why);
  ASSERT_NE(out, nullptr) << why;
  EXPECT_TRUE(out->Write("half"));
  // Destroying the object without a Commit is what drops the temporary file.
  out.reset();
  EXPECT_EQ(Read(target_), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"song.tune"});
}

TEST_F(OutputFileTest, AProgramIsExecutableWhateverTheUmask) {
  ::umask(077);
  struct Case {
    OutputFile::Kind kind;
    mode_t mode;
  };
  // The program keeps 0755 although the umask is 077, while data gets 0666 less 077, which is
  // 0600. The second round replaces the 0755 file left by the first, so it also shows that the
  // mode is not taken over from the old target.
  for (const Case& c :
       {Case{OutputFile::Kind::kProgram, 0755}, Case{OutputFile::Kind::kData, 0600}}) {
    std::string why;
    auto out = OutputFile::Create(target_, c.kind, why);
    ASSERT_NE(out, nullptr) << why;
    ASSERT_TRUE(out->Commit()) << out->Error();
    EXPECT_EQ(ModeOf(target_), c.mode);
  }
}

TEST_F(OutputFileTest, EveryTemporaryNameIsNew) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string why;
    auto out = OutputFile::Create(target_, OutputFile::Kind::kData, why);
    ASSERT_NE(out, nullptr) << why;
    // The object of each round is destroyed at the round's end, so its name is free again; 20
    // different names at the end mean that none was used twice, even so.
    for (const std::string& name : Names()) {
      if (name != "song.tune") seen.insert(name);
    }
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST_F(OutputFileTest, TargetsThatAreNoRegularFileAreRefusedUnopened) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir_ + "/folder";
  fs::create_directory(folder);
  const std::string link = dir_ + "/link";
  fs::create_symlink(target_, link);
  struct Case {
    std::string path;
    const char* why;
  };
  const std::vector<Case> cases = {
      {fifo, "a FIFO, not a regular file"},  // opening it would wait for a reader
      {folder, "a folder, not a regular file"},
      {link, "a symbolic link, not a regular file"},
      {dir_ + "/missing/out", "No such file or directory"},
      {"", "No such file or directory"},
  };
  // The listing is compared after all the refusals, so a temporary file left behind by one of them
  // would show.
  const auto before = Names();
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(OutputFile::Create(c.path, OutputFile::Kind::kData, why), nullptr) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Read(target_), "old");
}

TEST_F(OutputFileTest, ASignalWhileItIsOpenRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // The block runs in a child process. Exit code 3 means that the temporary file was not there
    // to begin with, and 4 that the process outlived the signal; KilledBySignal accepts neither.
    // The child has to die of the signal itself, so a handler that cleaned up and then called exit
    // would fail too.
    EXPECT_EXIT(
        {
          std::string why;
          auto out = OutputFile::Create(target_, OutputFile::Kind::kData, why);
          if (!out || !out->Write("half") || Names().size() != 2) std::_Exit(3);
          std::raise(signal);
          std::_Exit(4);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
    EXPECT_EQ(Names(), std::vector<std::string>{"song.tune"}) << signal;
    EXPECT_EQ(Read(target_), "old") << signal;
  }
}

TEST_F(OutputFileTest, AfterCommitTheSignalsAreAsBeforeAndAnIgnoredOneStaysIgnored) {
  // With no new action given, sigaction only reports the present one.
  const auto handlerOf = [](int signal) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
  };
  // This has to come before Create, which must find the signal already ignored and leave it so.
  // SIGTERM, not ignored, does get another handler until Commit.
  const auto hangUp = ::signal(SIGHUP, SIG_IGN);  // as under nohup
  const auto terminate = handlerOf(SIGTERM);
  std::string why;
  auto out = OutputFile::Create(target_, OutputFile::Kind::kData, why);
  ASSERT_NE(out, nullptr) << why;
  EXPECT_NE(handlerOf(SIGTERM), terminate);
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(handlerOf(SIGTERM), terminate);
  EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
  ::signal(SIGHUP, hangUp);
}

}  // namespace
}  // namespace tuneplay
