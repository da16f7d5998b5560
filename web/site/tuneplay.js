"use strict";
// tuneplay's panel: the text screen, the song (the shipped one, or a song
// program or song source the user opens) and the AudioWorklet its sound
// plays through. The run itself is in tuneplay_worker.js, which is started
// with the page and has its module compiled by then, as the audio graph is
// made, so that a Start sounds at once. Browsers start sound only after a click on the page, so the run
// starts from the Start button. A tap on the screen is the space bar.
const tuneplay = {
  name: "tuneplay",
  screen: new TextScreen(document.getElementById("tuneplay-canvas"),
                         document.getElementById("tuneplay-text")),
  focusTarget: document.querySelector("#tuneplay .screen"),
  status: document.getElementById("tuneplay-status"),
  startButton: document.getElementById("tuneplay-start"),
  fileInput: document.getElementById("tuneplay-file"),
  worker: null,
  audio: null,
  worklet: null,
  feed: null,
  isRunning: false,
  paused: false,
  exitCode: null,
  song: null,
  songName: "the shipped song",
  // Set before a start to keep every sample played (the browser test).
  capture: false,
  // What the worklet reported at the end of the last run, and the audio
  // frame at which the run's sound began.
  sound: null,
  beganFrame: null,

  section() { return document.getElementById("tuneplay"); },
  running() { return this.isRunning; },

  prepare() {
    this.worker = new Worker("tuneplay_worker.js");
    this.worker.onmessage = (event) => this.message(event.data);
    this.shippedSong = fetch("new_year.tune").then((r) => r.arrayBuffer())
      .then((b) => new Uint8Array(b));
    // The audio graph is made now, silent: a browser keeps it suspended
    // until a user's gesture resumes it (the Start button's click), and a
    // context and worklet made ahead leave that click only the resuming.
    this.audio = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
    this.worklet = this.audio.audioWorklet.addModule("tuneplay_worklet.js")
      .then(() => this.audio.suspend());
  },

  // The audio graph, sounding (at the Start button's click) unless the run
  // was paused meanwhile.
  async audioGraph() {
    await this.worklet;
    if (!this.paused) await this.audio.resume();
    return this.audio;
  },

  async start() {
    this.exitCode = null;
    this.sound = null;
    this.beganFrame = null;
    this.isRunning = true;
    this.startButton.hidden = true;
    this.status.textContent = `Playing ${this.songName}: a key or a tap ends it when the song ` +
                              "allows; hold Esc to leave.";
    // The machine starts at once, while the audio graph is being made: what
    // it sends waits in the channel until the worklet takes its end.
    const channel = new MessageChannel();
    const [song] = await Promise.all([this.song || this.shippedSong, textFontReady]);
    this.worker.postMessage({ type: "start", song, soundPort: channel.port2 }, [channel.port2]);
    const audio = await this.audioGraph();
    if (!this.isRunning) return;  // the song was refused meanwhile
    const feed = new AudioWorkletNode(audio, "speaker-feed", {
      numberOfInputs: 0, outputChannelCount: [1], processorOptions: { capture: this.capture },
    });
    feed.connect(audio.destination);
    this.feed = feed;
    this.soundEnded = new Promise((resolve) => {
      feed.port.onmessage = (e) => {
        if ("beganFrame" in e.data) {
          this.beganFrame = e.data.beganFrame;
          return;
        }
        this.sound = e.data;
        feed.disconnect();
        this.feed = null;
        resolve();
      };
    });
    feed.port.postMessage({ feed: channel.port1 }, [channel.port1]);
  },

  async message(message) {
    if (message.type === "screen") {
      this.screen.show(message.cells, message.column, message.row, message.text);
    } else if (message.type === "exit") {
      await this.soundEnded;
      this.isRunning = false;
      this.screen.hideCursor();
      this.audio.suspend();
      page.endRun(this, message.code);
    } else if (message.type === "problem") {
      // The file holds no playable song: nothing ran, another can be chosen.
      this.isRunning = false;
      if (this.feed) this.feed.disconnect();
      this.audio.suspend();
      this.screen.clear();
      page.endRun(this, null);
      this.status.textContent = `${this.songName} cannot be played: ${message.text}`;
    }
  },

  press(event) {
    if (!this.isRunning || this.paused) return;
    const { key, ctrlKey, altKey, shiftKey } = event;
    this.worker.postMessage({ type: "key", event: { key, ctrlKey, altKey, shiftKey } });
  },

  // A paused song holds its sound: the worklet stops taking samples, and the
  // machine, which keeps only a little ahead of them, waits.
  pause(paused) {
    if (paused) this.audio.suspend(); else this.audio.resume();
  },
};

tuneplay.prepare();
page.register(tuneplay);
tuneplay.focusTarget.addEventListener("pointerdown", () =>
  tuneplay.press({ key: " ", ctrlKey: false, altKey: false, shiftKey: false }));
tuneplay.fileInput.addEventListener("change", async () => {
  const file = tuneplay.fileInput.files[0];
  if (!file) return;
  tuneplay.song = new Uint8Array(await file.arrayBuffer());
  tuneplay.songName = file.name;
  tuneplay.status.textContent = `${file.name} plays at the next start.`;
});
