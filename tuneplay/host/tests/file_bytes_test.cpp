/*
 * Checks how ReadFileBytes applies a size bound and what it leaves in its two outputs, the bytes
 * and the reason for a refusal. The fixture makes a fresh folder, Write fills it with files of a
 * chosen size, and one table of cases runs over those, a device, the folder itself and a missing
 * path.
 */
#include "host/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tuneplay {
namespace {

class FileBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/file_bytes_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, std::size_t size) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return path;
  }

  std::string dir_;
};

TEST_F(FileBytes, ReadsUpToTheBoundAndRefusesPastIt) {
  struct Case {
    const char* why;
    std::string path;
    std::size_t most;
    bool read;
    const char* whyNot;
  };
  // The bound is inclusive: with 10, a file of 10 bytes is read and one of 11 is refused.
  // /dev/zero never ends, so a reader that looked for the end before checking the bound would not
  // return.
  const std::vector<Case> cases = {
      {"empty", Write("empty", 0), 10, true, ""},
      {"below the bound", Write("small", 9), 10, true, ""},
      {"exactly the bound", Write("exact", 10), 10, true, ""},
      {"one byte over", Write("over", 11), 10, false, "too large (more than 10 bytes)"},
      {"larger than a read", Write("chunks", 200'000), 200'000, true, ""},
      {"an endless device", "/dev/zero", 1 << 20, false, "too large (more than 1048576 bytes)"},
      {"a folder", dir_, 10, false, "read error: Is a directory"},
      {"a missing file", dir_ + "/none", 10, false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    // What the vector held before must go either way: the empty file has to leave 0 bytes here,
    // not these 3.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string whyNot;
    EXPECT_EQ(ReadFileBytes(c.path, c.most, bytes, whyNot), c.read) << c.why;
    EXPECT_EQ(whyNot, c.whyNot) << c.why;
    if (c.read) {
      EXPECT_EQ(bytes.size(), std::filesystem::file_size(c.path)) << c.why;
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'x'), std::ssize(bytes)) << c.why;
    } else {
      EXPECT_TRUE(bytes.empty()) << c.why;
    }
  }
}

}  // namespace
}  // namespace tuneplay
