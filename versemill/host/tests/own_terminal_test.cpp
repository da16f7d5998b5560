/*
 * Feeds ControllingTerminalFromStat hand-made process stat lines and compares the device number it
 * reads from them, or the absence of one.
 */
#include "host/own_terminal.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

namespace versemill::host {
namespace {

TEST(HostOwnTerminal, ControllingTerminalFromStat) {
  struct Case {
    const char* what;
    std::string stat;
    std::optional<dev_t> expected;
  };
  // The terminal is the fifth field after the parenthesis that ends the name: 34819 is 136 * 256 +
  // 3, so major 136 and minor 3. Minor bits above the low eight start at bit 20: 300 is stored as
  // 44 in the low byte plus 256 << 12.
  const std::vector<Case> cases = {
      {"pseudo-terminal 3 (136:3)", "1234 (versemill) S 1200 1234 1200 34819 1234 4194304",
       makedev(136, 3)},
      {"pseudo-terminal 300: minor above 255",
       "1 (versemill) S 1 1 1 " +
           std::to_string((136 << 8) | (300 & 0xFF) | ((300 & ~0xFF) << 12)) + " 1",
       makedev(136, 300)},
      {"virtual console tty2 (4:2)", "77 (vm) R 1 77 77 1026 77", makedev(4, 2)},
      {"a name with spaces and parentheses", "9 (a (b) c) S 1 9 9 34816 9", makedev(136, 0)},
      {"no controlling terminal", "9 (versemill) S 1 9 9 0 -1", std::nullopt},
      {"cut short", "9 (versemill) S 1 9", std::nullopt},
      {"no name", "garbage", std::nullopt},
      {"not a number", "9 (versemill) S 1 9 9 x 9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ControllingTerminalFromStat(c.stat), c.expected) << c.what;
}

}  // namespace
}  // namespace versemill::host
