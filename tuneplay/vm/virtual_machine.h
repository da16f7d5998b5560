#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/delay_machine.h"
#include "core/player_platform.h"
#include "core/screen_cursor.h"
#include "core/song_block.h"
#include "core/tick_vector.h"
#include "sound/speaker_sink.h"

namespace tuneplay {

// A PC for tests and for rendering: a virtual clock in which every loop pass
// costs a fixed time and nothing else costs any, timer ticks at exact virtual
// moments, scripted keys, a recorded screen and standard output, and port
// writes that go to a speaker sink stamped with the virtual time (0 = start).
class VirtualMachine : public DelayMachine, public PlayerPlatform {
 public:
  struct Options {
    std::int64_t passCostNs = kLoopPassNs;
    // The virtual moment of the first tick; later ones follow every 54.925 ms.
    // The live player's first tick falls wherever the PC's timer is at the
    // start; this one is fixed, a whole tick after the start.
    std::int64_t firstTickNs = TickMomentNs(1);
  };
  struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
    bool operator==(const Cell&) const = default;
  };
  using Screen = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;
  // Which code a tick entered first, and when.
  struct TickEntry {
    std::int64_t timeNs;
    FarPointer entered;
  };

  VirtualMachine();
  explicit VirtualMachine(Options options);

  // Where the speaker port writes go; none by default.
  void ConnectSink(sound::SpeakerSink* sink) { sink_ = sink; }
  // A key that arrives in standard input at a virtual moment; call in order.
  void ScriptKey(std::int64_t atNs, std::uint8_t character);

  std::int64_t NowNs() const { return nowNs_; }
  std::int64_t Passes() const { return passes_; }
  const std::vector<sound::PortEvent>& PortWrites() const { return portWrites_; }
  Screen& ScreenCells() { return screen_; }
  ScreenCursor Cursor() const { return cursor_; }
  const std::string& StandardOutput() const { return standardOutput_; }
  int Bells() const { return bells_; }
  bool Terminated() const { return terminated_; }
  std::uint8_t ExitCode() const { return exitCode_; }
  const std::vector<TickEntry>& Ticks() const { return tickLog_; }
  int VectorWrites() const { return vectorWrites_; }
  // Vector writes that a tick could have come in the middle of.
  int VectorWritesWithInterruptsOn() const { return vectorWritesWithInterruptsOn_; }
  const BiosTickHandler& Bios() const { return bios_; }

  // DelayMachine
  std::uint16_t ReadVectorWord(VectorWord word) override { return vector_.Read(word); }
  void WriteVectorWord(VectorWord word, std::uint16_t value) override;
  void DisableInterrupts() override { ticks_.SetInterruptsEnabled(false); }
  void EnableInterrupts() override;
  void PlaceCode(FarPointer at, TickCode& code) override { vector_.Place(at, code); }
  void JumpFar(FarPointer to) override { vector_.Enter(to); }
  void LoopPasses(std::uint32_t passes) override;

  // PlayerPlatform
  void OutPort(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t InPort(std::uint16_t port) override;
  void BlankWindow(std::uint8_t attribute, std::uint8_t topRow, std::uint8_t leftColumn,
                   std::uint8_t bottomRow, std::uint8_t rightColumn) override;
  void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) override;
  void DisplayString(std::span<const std::uint8_t> text) override;
  std::uint8_t InputStatus() override;
  std::uint8_t ReadCharNoEcho() override;
  void Terminate(std::uint8_t exitCode) override;

 private:
  struct ScriptedKey {
    std::int64_t atNs;
    std::uint8_t character;
  };
  // A tick that came while interrupts were off is taken once they are on.
  void TakeDueTicks();
  // Writes a character at the cursor and moves on, as the console does.
  void PutCharacter(std::uint8_t character);
  void ScrollUp();

  Options options_;
  std::int64_t nowNs_ = 0;
  std::int64_t passes_ = 0;
  TickVector vector_;
  TimerTicks ticks_{vector_, options_.firstTickNs};
  BiosTickHandler bios_;
  std::vector<TickEntry> tickLog_;
  int vectorWrites_ = 0;
  int vectorWritesWithInterruptsOn_ = 0;

  sound::SpeakerSink* sink_ = nullptr;
  std::vector<sound::PortEvent> portWrites_;
  std::uint8_t systemControl_ = kSystemControlAtStart;

  std::vector<ScriptedKey> keys_;
  std::size_t nextKey_ = 0;

  Screen screen_;
  ScreenCursor cursor_;
  std::string standardOutput_;
  int bells_ = 0;
  bool terminated_ = false;
  std::uint8_t exitCode_ = 0;
};

// Plays a song on the machine from its start: a fresh delay, the player, its
// exit code.
std::uint8_t PlayOnVirtualMachine(const SongView& song, VirtualMachine& machine);

}  // namespace tuneplay
