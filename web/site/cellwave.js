"use strict";
// cellwave's panel: the canvas, the keys, clicks and taps that end the run,
// and how it ended. The run itself is in cellwave_worker.js.
const cellwave = {
  name: "cellwave",
  canvas: document.getElementById("cellwave-canvas"),
  focusTarget: document.querySelector("#cellwave .screen"),
  status: document.getElementById("cellwave-status"),
  startButton: document.getElementById("cellwave-start"),
  worker: null,
  canvasGiven: false,
  isRunning: false,
  paused: false,
  // The generation now on the canvas, and the exit code of the last run.
  generation: 0,
  exitCode: null,
  // Resolves a pending readPixels() or frameHashes().
  pixelsArrived: null,
  hashesArrived: null,
  // Which build of the module runs ("simd" or "plain"), and whether the next
  // start keeps a hash of every frame (the browser test).
  build: null,
  buildNote: document.getElementById("cellwave-build"),
  recordFrames: false,

  section() { return document.getElementById("cellwave"); },
  running() { return this.isRunning; },

  // The worker, made as the page opens: it chooses its module's build and
  // loads it before the first start. The page's address ending in ?plain
  // asks for the plain build.
  prepare() {
    const plain = new URLSearchParams(location.search).has("plain");
    this.worker = new Worker("cellwave_worker.js" + (plain ? "?plain" : ""));
    this.worker.onmessage = (event) => this.message(event.data);
  },

  start() {
    // The canvas goes to the worker at the first start, once for all runs.
    let canvas = null;
    if (!this.canvasGiven) {
      this.canvasGiven = true;
      canvas = this.canvas.transferControlToOffscreen();
    }
    this.exitCode = null;
    this.generation = 0;
    this.isRunning = true;
    this.startButton.hidden = true;
    this.status.textContent = "Running: any key, a click or a tap ends it.";
    // The run's start value comes from the page's local time, as a PC's came
    // from the time of day; the worker is told the moment it was started.
    const now = new Date();
    const seconds = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
    const startMicroseconds = (seconds * 1000 + now.getMilliseconds()) * 1000;
    this.worker.postMessage({ type: "start", canvas, startMicroseconds, recordFrames: this.recordFrames },
                            canvas ? [canvas] : []);
  },

  message(message) {
    if (message.type === "generation") {
      this.generation = message.generation;
    } else if (message.type === "build") {
      this.build = message.build;
      this.buildNote.textContent = message.build === "simd"
        ? "The step runs on WebAssembly SIMD."
        : "The step runs on plain WebAssembly (this browser has no SIMD, or the page's " +
          "address asks for the plain build with ?plain).";
    } else if (message.type === "hashes") {
      this.hashesArrived(message.hashes);
    } else if (message.type === "black") {
      this.status.textContent = `Start value ${message.startValue} places no seed that lives: ` +
        "the picture stays black (1 start value in 28 does). Any key, a click or a tap ends it.";
    } else if (message.type === "canvas") {
      this.canvas.style.visibility = message.shown ? "visible" : "hidden";
    } else if (message.type === "exit") {
      this.isRunning = false;
      page.endRun(this, message.code);
    } else if (message.type === "pixels" && this.pixelsArrived) {
      this.pixelsArrived([message.generation, message.pixels]);
      this.pixelsArrived = null;
    }
  },

  press() { if (this.isRunning && !this.paused) this.worker.postMessage({ type: "key" }); },

  pause(paused) { this.worker.postMessage({ type: "pause", paused }); },

  // The hashes of the frames drawn, by generation, when recordFrames was set
  // at the start.
  frameHashes() {
    return new Promise((resolve) => {
      this.hashesArrived = resolve;
      this.worker.postMessage({ type: "hashes" });
    });
  },

  // The canvas's RGBA pixels with the generation they show.
  readPixels() {
    return new Promise((resolve) => {
      this.pixelsArrived = resolve;
      this.worker.postMessage({ type: "read" });
    });
  },
};

cellwave.prepare();
page.register(cellwave);
// A click or a tap on the picture ends the run, as a key does.
cellwave.canvas.addEventListener("pointerdown", () => cellwave.press());
