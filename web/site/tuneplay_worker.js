"use strict";
// tuneplay's run, off the page's main thread: the module, the machine and
// the rendering live in this worker and send the samples straight to the
// AudioWorklet through a port of their own, which reports back how much it
// has played. The page gets the screen, the end of the sound and the exit
// code; it sends the start (with the song and that port) and the keys. The
// module's code is compiled once, as the page opens, for every run.
importScripts("tuneplay-module.js", "terminal_keys.js");

const compiled = WebAssembly.compileStreaming(fetch("tuneplay-module.wasm"));

// The running module, which the page's keys go to; null between runs.
let run = null;

onmessage = async (event) => {
  const message = event.data;
  if (message.type === "key") {
    if (run) typeTerminalKey(run, run._tuneplay_type_key, message.event);
    return;
  }
  const sound = message.soundPort;
  let played = 0;
  let drained = null;
  let ended = false;
  sound.onmessage = (e) => {
    played = e.data.played;
    if (e.data.done) drained();
  };
  const host = {
    song: message.song,
    showScreen: (cells, column, row, text) =>
      postMessage({ type: "screen", cells: cells.slice(), column, row, text }),
    sound: (samples) => sound.postMessage(samples, [samples.buffer]),
    playedSamples: () => played,
    soundEnd: () => new Promise((resolve) => {
      drained = resolve;
      sound.postMessage("end");
    }),
    problem: (text) => postMessage({ type: "problem", text }),
    exit: (code) => {
      ended = true;
      run = null;
      postMessage({ type: "exit", code });
    },
  };
  const code = await compiled;
  const module = await TuneplayModule({
    page: host,
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(code, imports).then((instance) => done(instance));
      return {};
    },
  });
  if (!ended) run = module;
};
