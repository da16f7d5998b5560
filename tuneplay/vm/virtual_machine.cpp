/*
 * Simulates the PC that the player runs on: timer ticks, ports, text screen, keyboard and program
 * exit. Time is the counter nowNs_, not the real clock; it moves on through loop passes and waits
 * for a key. Port writes, ticks and console output are stamped or recorded for later inspection,
 * and port writes also go to a sink if one is connected. PlayOnVirtualMachine runs a song against
 * all this.
 */
#include "vm/virtual_machine.h"

#include <algorithm>

#include "core/delay.h"
#include "core/pc_ports.h"
#include "core/player.h"

namespace tuneplay {

VirtualMachine::VirtualMachine() : VirtualMachine(Options{}) {}

// Points the timer vector at the BIOS handler before any program runs, so a tick has a handler
// from the start.
VirtualMachine::VirtualMachine(Options options) : options_(options) {
  vector_.Place(BiosTickHandler::kAddress, bios_);
  vector_.Write(VectorWord::kOffset, BiosTickHandler::kAddress.offset);
  vector_.Write(VectorWord::kSegment, BiosTickHandler::kAddress.segment);
  for (auto& row : screen_) row.fill(Cell{' ', kLightGreyOnBlack});
}

// Keys must be added in time order. Only the front key is looked at, so one for 200 ns added after
// one for 500 ns stays hidden until the first is read.
void VirtualMachine::ScriptKey(std::int64_t atNs, std::uint8_t character) {
  keys_.push_back({atNs, character});
}

void VirtualMachine::WriteVectorWord(VectorWord word, std::uint16_t value) {
  ++vectorWrites_;
  // The vector changes in two words; a tick between them would jump to a half-changed address,
  // hence this count.
  if (ticks_.InterruptsEnabled()) ++vectorWritesWithInterruptsOn_;
  vector_.Write(word, value);
}

void VirtualMachine::EnableInterrupts() {
  // Ticks held back while interrupts were off are taken at once.
  ticks_.SetInterruptsEnabled(true);
  TakeDueTicks();
}

void VirtualMachine::LoopPasses(std::uint32_t passes) {
  passes_ += passes;
  RunPasses(ticks_, nowNs_, options_.passCostNs, passes, [this] { TakeDueTicks(); });
}

void VirtualMachine::TakeDueTicks() {
  while (const auto entered = ticks_.TakeNextTick(nowNs_)) tickLog_.push_back({nowNs_, *entered});
}

void VirtualMachine::OutPort(std::uint16_t port, std::uint8_t value) {
  // Remembered so that InPort returns the last value written.
  if (port == kSystemControlPort) systemControl_ = value;
  const sound::PortEvent event{nowNs_, port, value};
  portWrites_.push_back(event);
  if (sink_ != nullptr) sink_->Write(event);
}

std::uint8_t VirtualMachine::InPort(std::uint16_t port) {
  return port == kSystemControlPort ? systemControl_ : 0xFF;
}

void VirtualMachine::BlankWindow(std::uint8_t attribute, std::uint8_t topRow,
                                 std::uint8_t leftColumn, std::uint8_t bottomRow,
                                 std::uint8_t rightColumn) {
  // Both corners are inclusive. Clamping keeps an oversized window on the screen.
  const int lastRow = std::min<int>(bottomRow, kScreenRows - 1);
  const int lastColumn = std::min<int>(rightColumn, kScreenColumns - 1);
  for (int row = topRow; row <= lastRow; ++row) {
    for (int column = leftColumn; column <= lastColumn; ++column) {
      screen_[row][column] = Cell{' ', attribute};
    }
  }
}

void VirtualMachine::SetCursorPosition(std::uint8_t, std::uint8_t row, std::uint8_t column) {
  cursor_.row = std::min<int>(row, kScreenRows - 1);
  cursor_.column = std::min<int>(column, kScreenColumns - 1);
}

void VirtualMachine::DisplayString(std::span<const std::uint8_t> text) {
  for (const std::uint8_t byte : text) {
    if (byte == kLineEnd) break;
    standardOutput_ += static_cast<char>(byte);
    switch (ActionOf(byte)) {
      case ConsoleAction::kGlyph:
        PutCharacter(byte);
        break;
      case ConsoleAction::kCarriageReturn:
        cursor_.CarriageReturn();
        break;
      case ConsoleAction::kLineFeed:
        if (cursor_.LineFeed() == ScreenCursor::Move::kScrolled) ScrollUp();
        break;
      case ConsoleAction::kBackspace:
        cursor_.Backspace();
        break;
      case ConsoleAction::kBell:
        ++bells_;
        break;
      case ConsoleAction::kTab:
        // The space count is fixed before the first PutCharacter moves the cursor.
        for (int spaces = cursor_.TabSpaces(); spaces > 0; --spaces) PutCharacter(' ');
        break;
    }
  }
}

void VirtualMachine::PutCharacter(std::uint8_t character) {
  // Keeps the cell's attribute, so text takes the colour of the window beneath it.
  screen_[cursor_.row][cursor_.column].character = character;
  if (cursor_.Advance() == ScreenCursor::Move::kScrolled) ScrollUp();
}

void VirtualMachine::ScrollUp() {
  std::move(screen_.begin() + 1, screen_.end(), screen_.begin());
  screen_.back().fill(Cell{' ', kLightGreyOnBlack});
}

std::uint8_t VirtualMachine::InputStatus() {
  const bool waiting = nextKey_ < keys_.size() && keys_[nextKey_].atNs <= nowNs_;
  return waiting ? kKeyWaiting : kNoKeyWaiting;
}

std::uint8_t VirtualMachine::ReadCharNoEcho() {
  // Waits until the next scripted key has come; with none left, the input
  // has ended and reads as 0.
  if (nextKey_ >= keys_.size()) return 0;
  // The clock jumps ahead to a future key but never back for one already due.
  nowNs_ = std::max(nowNs_, keys_[nextKey_].atNs);
  return keys_[nextKey_++].character;
}

// Only records the exit; control returns to the caller.
void VirtualMachine::Terminate(std::uint8_t exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
}

// Any sink or scripted keys must be set up beforehand.
std::uint8_t PlayOnVirtualMachine(const SongView& song, VirtualMachine& machine) {
  Delay delay(machine);
  return RunPlayer(song, machine, delay);
}

}  // namespace tuneplay
