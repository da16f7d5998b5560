"use strict";
// cellwave's panel: starts the program's module, draws its frames on the
// canvas and shows how it ended.
const cellwave = {
  canvas: document.getElementById("cellwave-canvas"),
  status: document.getElementById("cellwave-status"),
  startButton: document.getElementById("cellwave-start"),
  // The running module, and the generation now on the canvas.
  module: null,
  generation: 0,
  exitCode: null,

  async start() {
    const context = this.canvas.getContext("2d");
    // The module's memory never grows, so its pixel buffer can back the
    // canvas image directly: each frame is put without a copy.
    let image = null;
    this.exitCode = null;
    this.generation = 0;
    this.startButton.hidden = true;
    this.status.textContent = "Running: any key or a click ends it.";
    const host = {
      showCanvas: (shown) => { this.canvas.style.visibility = shown ? "visible" : "hidden"; },
      drawFrame: (pixels, generation) => {
        if (!image) {
          image = new ImageData(
            new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), 320, 200);
        }
        context.putImageData(image, 0, 0);
        this.generation = generation;
      },
      exit: (code) => this.ended(code),
    };
    this.module = await CellwaveModule({ page: host });
    page.keyHandler = (event) => this.press(event);
  },

  // The run takes the key but does not read its code.
  press() { if (this.module) this.module._cellwave_press_key(0); },

  ended(code) {
    this.exitCode = code;
    this.module = null;
    page.keyHandler = null;
    this.status.textContent = `cellwave ended with exit code ${code}.`;
    this.startButton.textContent = "Start again";
    this.startButton.hidden = false;
  },
};

cellwave.startButton.addEventListener("click", (event) => {
  event.currentTarget.blur();
  cellwave.start();
});
cellwave.canvas.addEventListener("click", () => cellwave.press());
