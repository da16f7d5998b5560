#pragma once

namespace cellwave {

// Which generations' pictures the terminal is sent. Every generation (70 a
// second) has its picture; it goes out as soon as the terminal has taken all
// that was sent before, at the start of the generation's 1/70 s or later
// within it, and a new generation's picture replaces one still waiting. So a
// terminal that keeps up loses no frame, even one it takes late now and
// then, and one that needs longer than a generation a frame gets as many as
// it can take, evenly spread: every second one at twice the time.
class FrameGate {
 public:
  // The next generation's picture is there.
  void NewGeneration() { waiting_ = true; }
  // Whether to send the picture now; terminalReady: the terminal has taken
  // all that was sent before.
  bool SendNow(bool terminalReady);

 private:
  bool waiting_ = false;
};

}  // namespace cellwave
