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
