"use strict";
// versemill's panel: the text screen, the word file the run reads (the
// shipped one, or one the user opens), the keys and standard output.
// The screen's keys come through a text field laid over it: a phone's
// on-screen keyboard opens for it and types into it, and each character
// typed there is a key press; the buttons below give Enter, Q and the break.
const versemill = {
  name: "versemill",
  screen: new TextScreen(document.getElementById("versemill-canvas"),
                         document.getElementById("versemill-text")),
  focusTarget: document.getElementById("versemill-keys"),
  status: document.getElementById("versemill-status"),
  output: document.getElementById("versemill-output"),
  startButton: document.getElementById("versemill-start"),
  fileInput: document.getElementById("versemill-file"),
  module: null,
  paused: false,
  exitCode: null,
  // The word file's bytes and name for the next run.
  wordFile: null,
  wordFileName: "the shipped haiku.dat",
  // Resolves the run's wait for a key.
  keyArrived: null,

  section() { return document.getElementById("versemill"); },
  running() { return this.module !== null; },
  // Nothing runs while versemill waits for a key: a hidden run simply gets none.
  pause() {},

  async start() {
    if (!this.wordFile) {
      this.wordFile = new Uint8Array(await (await fetch("haiku.dat")).arrayBuffer());
    }
    await textFontReady;
    this.exitCode = null;
    this.output.textContent = "";
    this.startButton.hidden = true;
    this.status.textContent = `Running with ${this.wordFileName}: any key adds a verse, ` +
                              "Enter clears first, Q ends, Ctrl+C breaks; hold Esc to leave.";
    const host = {
      wordFile: this.wordFile,
      showScreen: (cells, column, row, text) => this.screen.show(cells, column, row, text),
      nextKey: () => new Promise((resolve) => { this.keyArrived = resolve; }),
      bell: () => {
        this.screen.canvas.classList.add("flash");
        setTimeout(() => this.screen.canvas.classList.remove("flash"), 150);
      },
      writeOutput: (text) => { this.output.textContent += text; },
      exit: (code) => this.ended(code),
    };
    const module = await VersemillModule({ page: host });
    if (this.exitCode === null) this.module = module;
  },

  press(event) {
    if (!this.module || !typeTerminalKey(this.module, this.module._versemill_type_key, event)) {
      return;
    }
    const resolve = this.keyArrived;
    this.keyArrived = null;
    if (resolve) resolve();
  },

  // What an on-screen keyboard typed into the field, key by key.
  typed(text) {
    for (const key of text) {
      if (page.keyboardPanel() !== this) return;
      this.press({ key: key === "\n" ? "Enter" : key, ctrlKey: false, altKey: false, shiftKey: false });
    }
  },

  ended(code) {
    this.module = null;
    this.keyArrived = null;
    this.screen.hideCursor();
    page.endRun(this, code);
  },
};

page.register(versemill);
versemill.fileInput.addEventListener("change", async () => {
  const file = versemill.fileInput.files[0];
  if (!file) return;
  versemill.wordFile = new Uint8Array(await file.arrayBuffer());
  versemill.wordFileName = file.name;
  versemill.status.textContent = `${file.name} is read at the next start.`;
});
versemill.focusTarget.addEventListener("input", () => {
  const field = versemill.focusTarget;
  const text = field.value;
  field.value = "";
  versemill.typed(text);
});
for (const button of document.querySelectorAll("#versemill .touch-keys button")) {
  // The field keeps the focus (and a phone its keyboard) while a button is used.
  button.addEventListener("pointerdown", (event) => event.preventDefault());
  button.addEventListener("click", () => {
    if (!versemill.module) return;
    versemill.focusTarget.focus();
    versemill.press({ key: button.dataset.key, ctrlKey: Boolean(button.dataset.ctrl),
                      altKey: false, shiftKey: false });
  });
}
