"use strict";
// versemill's panel: the text screen, the word file the run reads (the
// shipped one, or one the user opens), the keys and standard output.
const versemill = {
  name: "versemill",
  screen: new TextScreen(document.getElementById("versemill-canvas")),
  status: document.getElementById("versemill-status"),
  output: document.getElementById("versemill-output"),
  startButton: document.getElementById("versemill-start"),
  fileInput: document.getElementById("versemill-file"),
  module: null,
  exitCode: null,
  // The word file's bytes and name for the next run.
  wordFile: null,
  wordFileName: "the shipped haiku.dat",
  // Resolves the run's wait for a key.
  keyArrived: null,

  async start() {
    if (!this.wordFile) {
      this.wordFile = new Uint8Array(await (await fetch("haiku.dat")).arrayBuffer());
    }
    this.exitCode = null;
    this.output.textContent = "";
    this.startButton.hidden = true;
    this.status.textContent = `Running with ${this.wordFileName}: any key adds a verse, ` +
                              "Enter clears first, Q ends, Ctrl+C breaks.";
    const host = {
      wordFile: this.wordFile,
      showScreen: (cells, column, row) => this.screen.show(cells, column, row),
      nextKey: () => new Promise((resolve) => { this.keyArrived = resolve; }),
      bell: () => {
        this.screen.canvas.classList.add("flash");
        setTimeout(() => this.screen.canvas.classList.remove("flash"), 150);
      },
      writeOutput: (text) => { this.output.textContent += text; },
      exit: (code) => this.ended(code),
    };
    this.module = await VersemillModule({ page: host });
    page.keyHandler = (event) => this.press(event);
  },

  press(event) {
    if (!this.module || !typeTerminalKey(this.module, this.module._versemill_type_key, event)) {
      return;
    }
    const resolve = this.keyArrived;
    this.keyArrived = null;
    if (resolve) resolve();
  },

  ended(code) {
    page.endRun(this, code);
    this.screen.hideCursor();
  },
};

page.offerStart(versemill);
versemill.fileInput.addEventListener("change", async () => {
  const file = versemill.fileInput.files[0];
  if (!file) return;
  versemill.wordFile = new Uint8Array(await file.arrayBuffer());
  versemill.wordFileName = file.name;
  versemill.status.textContent = `${file.name} is read at the next start.`;
});
