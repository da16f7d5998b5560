/*
 * Checks that saved terminal settings survive the trip from text to termios and back, that
 * malformed text is refused as a whole, and where the recovery folder lies for a given user.
 */
#include "common/terminal_recovery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace terminal {
namespace {

// Lines as `stty -g` prints them on Linux.
constexpr const char* kShell =
    "4500:5:bf:8a3b:3:1c:7f:15:4:0:1:0:11:13:1a:0:12:f:17:16:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0";
// Differs from kShell in three flag words: input 4500 becomes 4000, output 5 becomes 0 and local
// 8a3b becomes a30. The control characters are the same.
constexpr const char* kRawUtf8 =
    "4000:0:bf:a30:3:1c:7f:15:4:0:1:0:11:13:1a:0:12:f:17:16:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0";

TEST(TerminalRecovery, SettingsTextIsSttysOwn) {
  struct Case {
    const char* text;
    tcflag_t iflag, oflag, cflag, lflag;
    // Control characters start at the fifth field, in c_cc order and in hex: in kShell the third
    // of them, 7f, is VERASE and the seventh, 1, is VMIN.
    cc_t interrupt, erase, minimum;
  };
  const Case cases[] = {
      {kShell, 0x4500, 0x5, 0xbf, 0x8a3b, 0x03, 0x7f, 1},
      {kRawUtf8, 0x4000, 0x0, 0xbf, 0xa30, 0x03, 0x7f, 1},
  };
  for (const Case& c : cases) {
    const std::optional<termios> settings = SettingsFromText(c.text);
    // ASSERT leaves the test here on failure, since the lines below dereference the optional.
    ASSERT_TRUE(settings) << c.text;
    EXPECT_EQ(settings->c_iflag, c.iflag) << c.text;
    EXPECT_EQ(settings->c_oflag, c.oflag) << c.text;
    EXPECT_EQ(settings->c_cflag, c.cflag) << c.text;
    EXPECT_EQ(settings->c_lflag, c.lflag) << c.text;
    EXPECT_EQ(settings->c_cc[VINTR], c.interrupt) << c.text;
    EXPECT_EQ(settings->c_cc[VERASE], c.erase) << c.text;
    EXPECT_EQ(settings->c_cc[VMIN], c.minimum) << c.text;
    // Writing the settings back must give the identical string, so the hex stays lowercase and
    // without leading zeros.
    EXPECT_EQ(SettingsText(*settings), c.text);
  }
}

TEST(TerminalRecovery, NotSettingsText) {
  const std::string shell = kShell;
  // The last row fails on range: hex 100 is 256, one more than a control character's byte can
  // hold.
  const std::string cases[] = {
      "",
      "sane",
      shell.substr(0, shell.rfind(':')),         // a control character short
      shell + ":0",                              // one too many
      "4500:5:bf:8a3g" + shell.substr(13),       // not hex
      "4500::bf:8a3b" + shell.substr(13),        // a field empty
      "1ffffffff:5:bf:8a3b" + shell.substr(13),  // wider than a flag word
      "4500:5:bf:8a3b:3:1c:7f:15:4:0:1:0:11:13:1a:0:12:f:17:16:100:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0",
  };
  for (const std::string& text : cases) EXPECT_FALSE(SettingsFromText(text)) << text;
  EXPECT_TRUE(SettingsFromText(" " + shell + "\n")) << "the line as stty prints it";
}

// An absolute runtime directory is used without the user ID in the path. Unset, empty or relative,
// it gives way to /tmp, which users share, so there the ID keeps their folders apart.
TEST(TerminalRecovery, FolderOfTheUsers) {
  struct Case {
    const char* runtime;
    unsigned uid;
    const char* folder;
  };
  const Case cases[] = {
      {"/run/user/1000", 1000, "/run/user/1000/terminal-settings"},
      {nullptr, 1000, "/tmp/terminal-settings-1000"},
      {"", 0, "/tmp/terminal-settings-0"},
      {"relative/dir", 7, "/tmp/terminal-settings-7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecoveryFolder(c.runtime, c.uid), c.folder) << (c.runtime ? c.runtime : "unset");
}

}  // namespace
}  // namespace terminal
