"use strict";
// tuneplay's panel: the text screen, the song (the shipped one, or a song
// program or song source the user opens) and the AudioWorklet its sound
// plays through. The run itself is in tuneplay_worker.js. Browsers start
// sound only after a click on the page, so the run starts from the Start
// button.
const tuneplay = {
  name: "tuneplay",
  screen: new TextScreen(document.getElementById("tuneplay-canvas")),
  status: document.getElementById("tuneplay-status"),
  startButton: document.getElementById("tuneplay-start"),
  fileInput: document.getElementById("tuneplay-file"),
  worker: null,
  running: false,
  exitCode: null,
  song: null,
  songName: "the shipped song",
  // Set before a start to keep every sample played (the browser test).
  capture: false,
  // What the worklet reported at the end of the last run.
  sound: null,

  async start() {
    if (!this.song) {
      this.song = new Uint8Array(await (await fetch("new_year.tune")).arrayBuffer());
    }
    if (!this.worker) {
      this.worker = new Worker("tuneplay_worker.js");
      this.worker.onmessage = (event) => this.message(event.data);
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
    this.soundEnded = new Promise((resolve) => {
      feed.port.onmessage = async (e) => {
        this.sound = e.data;
        await audio.close();
        resolve();
      };
    });
    const channel = new MessageChannel();
    feed.port.postMessage({ feed: channel.port1 }, [channel.port1]);
    this.running = true;
    this.worker.postMessage({ type: "start", song: this.song, soundPort: channel.port2 },
                            [channel.port2]);
    page.keyHandler = (event) => this.press(event);
  },

  async message(message) {
    if (message.type === "screen") {
      this.screen.show(message.cells, message.column, message.row);
    } else if (message.type === "exit") {
      await this.soundEnded;
      this.running = false;
      this.screen.hideCursor();
      page.endRun(this, message.code);
    } else if (message.type === "problem") {
      // The file holds no playable song: nothing ran, another can be chosen.
      this.running = false;
      page.endRun(this, null);
      this.status.textContent = `${this.songName} cannot be played: ${message.text}`;
    }
  },

  press(event) {
    if (!this.running) return;
    const { key, ctrlKey, altKey, shiftKey } = event;
    this.worker.postMessage({ type: "key", event: { key, ctrlKey, altKey, shiftKey } });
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
