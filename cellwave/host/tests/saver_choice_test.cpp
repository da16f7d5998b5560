/*
 * These tables pin down three choices: which window to draw into, when a run of black frames calls
 * for a restart, and which tick a new start uses. SaverTargetOf is a plain function of the
 * arguments and the variable, and so is NextStartTick of its two ticks, so their cases stand
 * alone. BlackWatch carries its count from call to call, so each of its cases feeds a whole list
 * of frames, in time order, to a watch of its own.
 */
#include "saver_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace cellwave {
namespace {

using Kind = SaverTarget::Kind;

TEST(SaverTargetOf, ArgumentsFirstThenTheVariable) {
  struct Case {
    std::vector<const char*> arguments;
    const char* variable;
    SaverTarget target;
  };
  // An id on the command line beats the variable, but --root yields to it: "-root" with 0x400001
  // gives that window, and with "bad" an error rather than the root. Ids are decimal or hex
  // (0x1a00007 is 27262983) from 1 to 4294967295; one more is refused, as are a sign, a trailing
  // blank and a bare "0x". An error names its source as it was typed, with one dash or two.
  const Case cases[] = {
      {{}, nullptr, {Kind::kNone, 0, ""}},
      {{"--help"}, nullptr, {Kind::kNone, 0, ""}},
      {{"-h"}, nullptr, {Kind::kNone, 0, ""}},
      {{"--window-id", "0x1a00007"}, nullptr, {Kind::kWindow, 0x1a00007, ""}},
      {{"-window-id", "0X1A00007"}, nullptr, {Kind::kWindow, 0x1a00007, ""}},
      {{"--window-id", "27262983"}, nullptr, {Kind::kWindow, 27262983, ""}},
      {{"-window-id", "4294967295"}, nullptr, {Kind::kWindow, 4294967295UL, ""}},
      {{"--root"}, nullptr, {Kind::kRoot, 0, ""}},
      {{"-root"}, "0x400001", {Kind::kWindow, 0x400001, ""}},
      {{"--root"}, "bad", {Kind::kInvalid, 0, "XSCREENSAVER_WINDOW is not a window id: \"bad\""}},
      {{"--window-id", "12"}, "0x400001", {Kind::kWindow, 12, ""}},
      {{}, "0x400001", {Kind::kWindow, 0x400001, ""}},
      {{}, "4194305", {Kind::kWindow, 4194305, ""}},
      {{"anything"}, "77", {Kind::kWindow, 77, ""}},
      {{"--window-id"}, nullptr, {Kind::kInvalid, 0, "--window-id needs a window id"}},
      {{"-window-id", "0"}, nullptr, {Kind::kInvalid, 0, "-window-id is not a window id: \"0\""}},
      {{"--window-id", "4294967296"},
       nullptr,
       {Kind::kInvalid, 0, "--window-id is not a window id: \"4294967296\""}},
      {{"--window-id", "0x"},
       nullptr,
       {Kind::kInvalid, 0, "--window-id is not a window id: \"0x\""}},
      {{"--window-id", "-5"},
       nullptr,
       {Kind::kInvalid, 0, "--window-id is not a window id: \"-5\""}},
      {{"--window-id", "12 "},
       nullptr,
       {Kind::kInvalid, 0, "--window-id is not a window id: \"12 \""}},
      {{"--window-id", "0x12g"},
       nullptr,
       {Kind::kInvalid, 0, "--window-id is not a window id: \"0x12g\""}},
      {{}, "", {Kind::kInvalid, 0, "XSCREENSAVER_WINDOW is not a window id: \"\""}},
      {{}, "window", {Kind::kInvalid, 0, "XSCREENSAVER_WINDOW is not a window id: \"window\""}},
  };
  for (const Case& c : cases) {
    // A null variable is swapped for a word, since appending a null pointer to a string is
    // undefined.
    const std::string shown = (c.arguments.empty() ? std::string("(none)") : c.arguments[0]) +
                              (c.arguments.size() > 1 ? std::string(" ") + c.arguments[1] : "") +
                              " / " + (c.variable ? c.variable : "(unset)");
    EXPECT_EQ(SaverTargetOf(c.arguments, c.variable), c.target) << shown;
  }
}

TEST(BlackWatch, RestartsAfterTenBlackSecondsInARow) {
  using std::chrono::milliseconds;
  struct Frame {
    int atMs;
    bool black;
    bool restart;
  };
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  };
  // The tenth second itself counts: 9999 ms is too early, 10000 is due. After that restart the
  // count begins at the next black frame, so from 10014 the next is due at 20014.
  const Case cases[] = {
      {"black from the start", {{0, true, false}, {9999, true, false}, {10000, true, true}}},
      {"watched afresh after a restart",
       {{0, true, false},
        {10000, true, true},
        {10014, true, false},
        {19999, true, false},
        {20014, true, true}}},
      {"a lit frame starts the count again",
       {{0, true, false},
        {9000, false, false},
        {9014, true, false},
        {19013, true, false},
        {19014, true, true}}},
      {"never black", {{0, false, false}, {10000, false, false}, {60000, false, false}}},
      {"black later on",
       {{0, false, false}, {5000, true, false}, {14999, true, false}, {15000, true, true}}},
  };
  for (const Case& c : cases) {
    BlackWatch watch;
    // This is the clock's zero, so a watch that took a zero time to mean "not counting yet" would
    // miss the restart at 10000 ms.
    const BlackWatch::Clock::time_point start{};
    for (const Frame& frame : c.frames) {
      EXPECT_EQ(watch.RestartDue(frame.black, start + milliseconds(frame.atMs)), frame.restart)
          << c.what << " at " << frame.atMs << " ms";
    }
  }
}

TEST(NextStartTick, TheClocksUnlessItStoodStill) {
  struct Case {
    std::uint16_t last;
    std::uint16_t clock;
    std::uint16_t next;
  };
  // Only a clock equal to the last tick is moved on by one, and 65535 then wraps to 0 in sixteen
  // bits.
  const Case cases[] = {
      {89, 271, 271},
      {89, 89, 90},
      {65535, 65535, 0},
      {0, 65535, 65535},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextStartTick(c.last, c.clock), c.next) << c.last << " " << c.clock;
}

}  // namespace
}  // namespace cellwave
