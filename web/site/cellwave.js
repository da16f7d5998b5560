"use strict";
// cellwave's panel: the canvas, the keys and clicks that end the run, and
// how it ended. The run itself is in cellwave_worker.js.
const cellwave = {
  name: "cellwave",
  canvas: document.getElementById("cellwave-canvas"),
  status: document.getElementById("cellwave-status"),
  startButton: document.getElementById("cellwave-start"),
  worker: null,
  running: false,
  // The generation now on the canvas, and the exit code of the last run.
  generation: 0,
  exitCode: null,
  // Resolves a pending readPixels().
  pixelsArrived: null,

  start() {
    let canvas = null;
    if (!this.worker) {
      this.worker = new Worker("cellwave_worker.js");
      this.worker.onmessage = (event) => this.message(event.data);
      canvas = this.canvas.transferControlToOffscreen();
    }
    this.exitCode = null;
    this.generation = 0;
    this.running = true;
    this.startButton.hidden = true;
    this.status.textContent = "Running: any key or a click ends it.";
    // The run's start value comes from the page's local time, as a PC's came
    // from the time of day; the worker is told the moment it was started.
    const now = new Date();
    const seconds = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
    const startMicroseconds = (seconds * 1000 + now.getMilliseconds()) * 1000;
    this.worker.postMessage({ type: "start", canvas, startMicroseconds }, canvas ? [canvas] : []);
    page.keyHandler = () => this.press();
  },

  message(message) {
    if (message.type === "generation") {
      this.generation = message.generation;
    } else if (message.type === "canvas") {
      this.canvas.style.visibility = message.shown ? "visible" : "hidden";
    } else if (message.type === "exit") {
      this.running = false;
      page.endRun(this, message.code);
    } else if (message.type === "pixels" && this.pixelsArrived) {
      this.pixelsArrived([message.generation, message.pixels]);
      this.pixelsArrived = null;
    }
  },

  press() { if (this.running) this.worker.postMessage({ type: "key" }); },

  // The canvas's RGBA pixels with the generation they show.
  readPixels() {
    return new Promise((resolve) => {
      this.pixelsArrived = resolve;
      this.worker.postMessage({ type: "read" });
    });
  },
};

page.offerStart(cellwave);
cellwave.canvas.addEventListener("click", () => cellwave.press());
