#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/key_reader.h"
#include "common/terminal_session.h"
#include "frame_gate.h"
#include "frame_pacer.h"
#include "host_base.h"
#include "terminal_cells.h"
#include "terminal_colour.h"
#include "terminal_encoder.h"
#include "terminal_view.h"

namespace cellwave {

// The picture in the terminal, two pixels a character cell with half blocks
// (one pixel a cell, drawn as blanks on their colour, where the locale has no
// UTF-8). It needs 256 or 24-bit colours. Where the terminal has no
// alternate screen, the picture is cleared at the end.
// The run goes on at 70 frames a second as in the window; a generation's
// picture is sent once the terminal has taken in the one before (at the
// start of the generation's 1/70 s or later within it, see FrameGate), and
// then only its changed cells, so a slow terminal shows fewer frames, evenly
// spread, rather than falling behind. Any key ends it.
class TerminalHost final : public HostBase {
 public:
  // The controlling terminal, or nullptr with what failed in `problem`
  // (no terminal, or one with too few colours).
  static std::unique_ptr<TerminalHost> Open(std::string& problem);

  // Mode 13h clears the frame and takes over the terminal; text mode gives
  // it back as it was.
  void SetVideoMode(std::uint8_t mode) override;
  // Sends the frame if the terminal is ready for it, waits out the frame's
  // 1/70 s (less if a key comes) and tells whether a key can be read.
  bool KeyWaiting() override;
  // Reads one key, an escape sequence or UTF-8 character whole.
  std::uint16_t TakeKey() override;

 private:
  TerminalHost(ColourDepth depth, bool utf8) : depth_(depth), utf8_(utf8) {}
  void SendFrame();
  void StartOver(int columns, int rows);
  void Flush();
  // Ends the output on a whole character and escape sequence.
  void FinishCutFrame();
  bool OutputDrained() const;
  // The picture, when the gate says it is time.
  void SendFrameIfDue();

  ColourDepth depth_;
  bool utf8_;
  std::unique_ptr<terminal::Session> session_;
  std::unique_ptr<terminal::KeyReader> keys_;
  bool showing_ = false;
  bool cleared_ = false;
  int columns_ = 0;
  int rows_ = 0;
  TerminalView view_;
  TerminalPalette terminalPalette_{};
  std::vector<CellColours> shownCells_;
  std::vector<CellColours> nextCells_;
  TerminalPen pen_;
  std::string output_;
  std::size_t outputSent_ = 0;
  FramePacer pacer_;
  FrameGate gate_;
};

}  // namespace cellwave
