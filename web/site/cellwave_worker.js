"use strict";
// cellwave's run, off the page's main thread: the module and its canvas
// (handed over from the page as an OffscreenCanvas) live in this worker, so
// drawing 70 frames a second costs the page itself next to nothing. The page
// sends the start, keys and requests for the pixels; the worker tells it the
// generation shown and the end of the run.
// The module comes in two builds: with WebAssembly SIMD (the step's vector
// path) where the browser has it, else the plain one, chosen as the worker
// starts. The page may ask for the plain one (the worker's address ends in
// ?plain).

// A module whose one function returns a v128: valid only where the browser
// has WebAssembly SIMD.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
                                   0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
const build = !new URLSearchParams(location.search).has("plain") && WebAssembly.validate(SIMD_PROBE)
  ? "simd" : "plain";
importScripts(build === "simd" ? "cellwave-simd-module.js" : "cellwave-module.js");
postMessage({ type: "build", build });

// The worker's state lives as long as the page: the canvas's context (the
// canvas can be handed over only once), the image over the module's pixels,
// the generation on the canvas, and the running module.
let context = null;
let image = null;
let generation = 0;
let run = null;
// With recording asked for at the start, a hash of every frame drawn, by
// generation (for the test that compares the builds).
let frameHashes = null;

// FNV-1a over the frame's bytes.
function frameHash(pixels) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < pixels.length; i++) hash = Math.imul(hash ^ pixels[i], 0x01000193);
  return hash >>> 0;
}

const host = {
  // The page's local time at the start, in microseconds since midnight.
  startMicroseconds: 0,
  showCanvas: (shown) => postMessage({ type: "canvas", shown }),
  blackStart: (startValue) => postMessage({ type: "black", startValue }),
  // The module's memory never grows, so its pixel buffer can back the
  // canvas image directly: each frame is put without a copy.
  drawFrame: (pixels, shown) => {
    if (!image || image.data.buffer !== pixels.buffer) {
      image = new ImageData(
        new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), 320, 200);
    }
    context.putImageData(image, 0, 0);
    generation = shown;
    if (frameHashes) frameHashes[shown] = frameHash(pixels);
    postMessage({ type: "generation", generation });
  },
  exit: (code) => {
    run = null;
    postMessage({ type: "exit", code });
  },
};

onmessage = async (event) => {
  const message = event.data;
  if (message.type === "start") {
    frameHashes = message.recordFrames ? [] : null;
    if (message.canvas) context = message.canvas.getContext("2d", { alpha: false });
    image = null;
    generation = 0;
    host.startMicroseconds = message.startMicroseconds;
    run = await CellwaveModule({ page: host });
  } else if (message.type === "key") {
    // The run takes the key but does not read its code.
    if (run) run._cellwave_press_key(0);
  } else if (message.type === "pause") {
    if (run) run._cellwave_pause(message.paused ? 1 : 0);
  } else if (message.type === "hashes") {
    postMessage({ type: "hashes", hashes: frameHashes });
  } else if (message.type === "read") {
    // The canvas's pixels and the generation they show, in one piece.
    const pixels = context.getImageData(0, 0, 320, 200).data;
    postMessage({ type: "pixels", generation, pixels }, [pixels.buffer]);
  }
};
