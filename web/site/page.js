"use strict";
// What the three programs' panels share: choosing the panel shown, and
// sending the keyboard to the program that runs in it.
const page = {
  // The running program's key handler, or null.
  keyHandler: null,

  show(name) {
    for (const section of document.querySelectorAll(".program")) {
      section.hidden = section.id !== name;
    }
    for (const button of document.querySelectorAll("nav button")) {
      button.setAttribute("aria-pressed", String(button.dataset.program === name));
    }
  },

  // A program's panel (an object with name, startButton, start()) starts
  // its run from its button; the button leaves the keyboard to the run.
  offerStart(panel) {
    panel.startButton.addEventListener("click", (event) => {
      event.currentTarget.blur();
      panel.start();
    });
  },

  // The end of a panel's run: its exit code kept and shown, the keyboard
  // free, the button offering a new run.
  endRun(panel, code) {
    panel.exitCode = code;
    panel.module = null;
    page.keyHandler = null;
    panel.status.textContent = `${panel.name} ended with exit code ${code}.`;
    panel.startButton.textContent = "Start again";
    panel.startButton.hidden = false;
  },

  // Keys that only change another key: pressed alone they are no key to a PC
  // program.
  isModifierOnly(event) {
    return ["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock",
            "ScrollLock", "OS", "Fn"].includes(event.key);
  },
};

document.querySelectorAll("nav button").forEach((button) =>
  button.addEventListener("click", () => page.show(button.dataset.program)));

window.addEventListener("keydown", (event) => {
  if (!page.keyHandler || page.isModifierOnly(event)) return;
  event.preventDefault();
  page.keyHandler(event);
});

page.show(location.hash.slice(1) || "cellwave");
