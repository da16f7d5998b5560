// Any bytes as the song block, played on the virtual PC. Blocks whose notes
// would take more than a bounded virtual time are set aside, so that every
// run is short. The player must play exactly the records the block holds
// (or only the first, when a key waits and may end the song),
// leave the speaker off, take its title from inside the block, and the title
// must reach the terminal without a raw control byte.
#include <string>
#include <string_view>

#include "common/fuzz_target.h"
#include "core/pc_ports.h"
#include "core/player.h"
#include "core/song_block.h"
#include "host/terminal_text.h"
#include "sound/speaker_sink.h"
#include "vm/virtual_machine.h"

namespace {

using namespace tuneplay;

// One loop pass costs 50 us: a delay unit is about 20 passes.
constexpr std::int64_t kPassCostNs = 50'000;
constexpr std::uint64_t kMostDelayUnits = 10'000;
constexpr std::size_t kPortWritesPerNote = 5;

// The length of the console's own control at the start of text: the CR,
// BS and BEL it passes on, the CR LF of a line break, and the escape
// sequences it sends itself (index ESC D, cursor save ESC 7 and restore
// ESC 8, and CSI digits and ";" ending in H or r). 0 for anything else.
std::size_t ConsoleControl(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte == '\r' && text.size() > 1 && text[1] == '\n') return 2;
  if (byte == '\r' || byte == '\b' || byte == '\a') return 1;
  if (byte != 0x1B || text.size() < 2) return 0;
  if (text[1] == 'D' || text[1] == '7' || text[1] == '8') return 2;
  if (text[1] != '[') return 0;
  std::size_t at = 2;
  while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == ';')) ++at;
  if (at < text.size() && std::string_view("Hr").find(text[at]) != std::string_view::npos)
    return at + 1;
  return 0;
}

// True when every byte is printable UTF-8 text or a control the console
// sends itself: no other C0 or C1 control code, no DEL, nothing a title's
// bytes could make the terminal do.
bool TerminalSafe(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      const std::size_t control = ConsoleControl(text.substr(at));
      if (control == 0) return false;
      at += control - 1;
      continue;
    }
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SongView song({data, size});
  if (DelayUnitsOfRun(song) > kMostDelayUnits) return -1;
  const std::size_t notes = PlayableNoteCount(song, FindNoteStart(song));

  VirtualMachine machine(VirtualMachine::Options{.passCostNs = kPassCostNs});
  // The player never reads the marker: its first byte, when odd, asks for a
  // key waiting from the start, its second byte says which.
  const bool keyWaiting = (song.ByteAt(0) & 1) != 0;
  const std::uint8_t key = song.ByteAt(1);
  if (keyWaiting) machine.ScriptKey(0, key);
  const std::uint8_t exitCode = PlayOnVirtualMachine(song, machine);

  const bool aborted = keyWaiting && song.KeyAbortFlag() != 0 && notes != 0;
  FUZZ_REQUIRE(machine.Terminated() && exitCode == machine.ExitCode(), "the player terminates");
  FUZZ_REQUIRE(exitCode == (aborted ? key : 0), "0, or the key that ended the song");
  const auto& writes = machine.PortWrites();
  FUZZ_REQUIRE(writes.size() == kPortWritesPerNote * (aborted ? 1 : notes * PlayCount(song)),
               "a waiting key ends the song after its first tone, else every record plays");
  if (!writes.empty()) {
    FUZZ_REQUIRE(
        writes.back().port == kSystemControlPort && (writes.back().value & kSpeakerBits) == 0,
        "the speaker is off at the end");
  }
  const std::string& shown = machine.StandardOutput();
  FUZZ_REQUIRE(shown.find('$') == std::string::npos, "a \"$\" ends a title line");
  FUZZ_REQUIRE(song.ShowsText() || shown.empty(), "a title only with show-text 1");
  // A line without its "$" runs on to the end of the block, never past it.
  FUZZ_REQUIRE(shown.size() <= size * song.LineCount(), "the title comes from inside the block");
  const auto cursor = machine.Cursor();
  FUZZ_REQUIRE(cursor.row >= 0 && cursor.row < kScreenRows && cursor.column >= 0 &&
                   cursor.column < kScreenColumns,
               "the cursor stays on the screen");

  ScreenText terminal;
  const std::string sent =
      terminal.Write({reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()});
  FUZZ_REQUIRE(TerminalSafe(sent), "no raw control byte in the title's terminal text");
  return 0;
}
