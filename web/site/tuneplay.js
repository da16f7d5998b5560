"use strict";
// tuneplay's panel: the text screen, the song (the shipped one, or a song
// program or song source the user opens) and its sound through an
// AudioWorklet. Browsers start sound only after a click on the page, so the
// run starts from the Start button.
const tuneplay = {
  name: "tuneplay",
  screen: new TextScreen(document.getElementById("tuneplay-canvas")),
  status: document.getElementById("tuneplay-status"),
  startButton: document.getElementById("tuneplay-start"),
  fileInput: document.getElementById("tuneplay-file"),
  module: null,
  exitCode: null,
  song: null,
  songName: "the shipped song",
  // Set before a start to keep every sample played (the browser test).
  capture: false,
  // What the worklet reported at the end of the last run, and the samples
  // handed to it so far in this one.
  sound: null,
  sent: 0,

  async start() {
    if (!this.song) {
      this.song = new Uint8Array(await (await fetch("new_year.tune")).arrayBuffer());
    }
    this.exitCode = null;
    this.sound = null;
    this.startButton.hidden = true;
    this.status.textContent = `Playing ${this.songName}: a key ends it when the song allows.`;
    const audio = new AudioContext({ sampleRate: 48000 });
    await audio.audioWorklet.addModule("tuneplay_worklet.js");
    const feed = new AudioWorkletNode(audio, "speaker-feed", {
      numberOfInputs: 0, outputChannelCount: [1], processorOptions: { capture: this.capture },
    });
    feed.connect(audio.destination);
    this.sent = 0;
    let startTime = null;
    const ended = new Promise((resolve) => { feed.port.onmessage = (e) => resolve(e.data); });
    const host = {
      song: this.song,
      showScreen: (cells, column, row) => this.screen.show(cells, column, row),
      sound: (samples) => {
        if (startTime === null) startTime = audio.currentTime;
        this.sent += samples.length;  // before the transfer empties it
        feed.port.postMessage(samples, [samples.buffer]);
      },
      playedSamples: () =>
        startTime === null ? 0 : Math.min(this.sent, (audio.currentTime - startTime) * 48000),
      soundEnd: async () => {
        feed.port.postMessage("end");
        this.sound = await ended;
        await audio.close();
      },
      // The file holds no playable song: nothing ran, another can be chosen.
      problem: (text) => {
        page.endRun(this, null);
        this.status.textContent = `${this.songName} cannot be played: ${text}`;
      },
      exit: (code) => { this.screen.hideCursor(); page.endRun(this, code); },
    };
    this.module = await TuneplayModule({ page: host });
    page.keyHandler = (event) => this.press(event);
  },

  press(event) {
    if (this.module) typeTerminalKey(this.module, this.module._tuneplay_type_key, event);
  },
};

page.offerStart(tuneplay);
tuneplay.fileInput.addEventListener("change", async () => {
  const file = tuneplay.fileInput.files[0];
  if (!file) return;
  tuneplay.song = new Uint8Array(await file.arrayBuffer());
  tuneplay.songName = file.name;
  tuneplay.status.textContent = `${file.name} plays at the next start.`;
});
