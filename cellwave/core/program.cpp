#include "core/program.h"

#include "core/cell_area.h"
#include "core/palette.h"

namespace cellwave {
namespace {

// The program's whole state, in static storage, nothing allocated: the
// CellArea and randomState of the one automaton the run uses.
Automaton automaton;

}  // namespace

void Run(Platform& platform) {
  automaton.InitRandom(platform.ReadTickCount());  // 1
  platform.SetVideoMode(kGraphicsMode);            // 2
  automaton.PlaceSeeds();                          // 3
  LoadPalette(platform);                           // 4, after the mode switch
  do {                                             // 5: no pause anywhere
    automaton.StepGeneration();
    ShowFrame(automaton.Shown(), platform.Frame());
  } while (!platform.KeyWaiting());
  static_cast<void>(platform.TakeKey());  // 6: its code is not used
  platform.SetVideoMode(kTextMode);       // 7
  platform.Exit(0);                       // 8
}

}  // namespace cellwave
