"use strict";
// What the three programs' panels share: choosing the panel shown, the
// keyboard for the program in it, pausing the others, the screens' size.
//
// One program has the keyboard at a time: the one whose panel is shown, and
// only while its screen has the focus (or nothing else has it). Showing
// another panel pauses a running program; showing its panel again lets it
// go on. Holding Esc (a key that repeats) leaves the screen: the focus goes
// to the panel's status line, and the keys to the page again.
const page = {
  // The panels by name (objects with name, status, startButton, start(),
  // running(), press(event), and pause(paused) and focusTarget).
  panels: {},
  shown: null,

  register(panel) {
    page.panels[panel.name] = panel;
    panel.startButton.addEventListener("click", (event) => {
      panel.startEvent = event;
      panel.start();
      panel.focusTarget.focus();
    });
  },

  show(name) {
    const before = page.panels[page.shown];
    if (before && before !== page.panels[name] && before.running()) page.setPaused(before, true);
    page.shown = name;
    for (const section of document.querySelectorAll(".program")) {
      section.hidden = section.id !== name;
    }
    for (const button of document.querySelectorAll("nav button")) {
      button.setAttribute("aria-pressed", String(button.dataset.program === name));
    }
    const panel = page.panels[name];
    if (panel && panel.paused) page.setPaused(panel, false);
    if (panel && panel.running()) panel.focusTarget.focus();
  },

  setPaused(panel, paused) {
    panel.paused = paused;
    panel.pause(paused);
    document.querySelector(`nav button[data-program="${panel.name}"] .paused-mark`).hidden = !paused;
    if (paused) {
      panel.runningText = panel.status.textContent;
      panel.status.textContent = `${panel.name} is paused while another program is shown.`;
    } else {
      panel.status.textContent = panel.runningText;
    }
  },

  // The end of a panel's run: its exit code kept and announced, the
  // keyboard back to the page, the button offering a new run.
  endRun(panel, code) {
    panel.exitCode = code;
    panel.paused = false;
    document.querySelector(`nav button[data-program="${panel.name}"] .paused-mark`).hidden = true;
    panel.status.textContent = `${panel.name} ended with exit code ${code}.`;
    panel.startButton.textContent = "Start again";
    panel.startButton.hidden = false;
    if (panel.section().contains(document.activeElement)) panel.startButton.focus();
  },

  // Keys that only change another key: pressed alone they are no key to a PC
  // program.
  isModifierOnly(event) {
    return ["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock",
            "ScrollLock", "OS", "Fn"].includes(event.key);
  },

  // The shown panel when its run has the keyboard now.
  keyboardPanel() {
    const panel = page.panels[page.shown];
    if (!panel || !panel.running() || panel.paused) return null;
    const focus = document.activeElement;
    const free = !focus || focus === document.body;
    return free || panel.focusTarget === focus || panel.focusTarget.contains(focus) ? panel : null;
  },

  // The picture on a canvas scaled by whole device pixels, each axis as near
  // to the PC's 4:3 screen as whole pixels allow, as large as the window
  // lets it be: every picture pixel the same size, crisp.
  fitScreens() {
    const ratio = window.devicePixelRatio || 1;
    for (const canvas of document.querySelectorAll(".screen canvas")) {
      const area = canvas.closest("main");
      const style = getComputedStyle(area);
      const inside = area.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const width = inside * ratio;
      const height = Math.max(200, window.innerHeight - 160) * ratio;
      const scale = screenScale(canvas.width, canvas.height, width, height);
      canvas.style.width = `${(canvas.width * scale.across) / ratio}px`;
      canvas.style.height = `${(canvas.height * scale.down) / ratio}px`;
    }
  },
};

// Whole device pixels per picture pixel across and down for a picture of
// width x height shown 4:3 in at most maxWidth x maxHeight device pixels:
// the largest size that fits, down as near to across * 1.2 (for 320 x 200 or
// 640 x 400) as a whole number allows, at least 1 x 1.
function screenScale(width, height, maxWidth, maxHeight) {
  const stretch = (width * 3) / (height * 4);
  for (let across = Math.floor(maxWidth / width); across > 1; across--) {
    const down = Math.max(1, Math.round(across * stretch));
    if (down * height <= maxHeight) return { across, down };
  }
  return { across: 1, down: 1 };
}

if (location.protocol === "file:") {
  document.getElementById("served-from-file").hidden = false;
}

document.querySelectorAll("nav button").forEach((button) =>
  button.addEventListener("click", () => page.show(button.dataset.program)));

window.addEventListener("keydown", (event) => {
  const panel = page.keyboardPanel();
  // An on-screen keyboard's key is "Unidentified" (or "Process" while it
  // composes): what it types arrives as input to the field instead.
  if (!panel || page.isModifierOnly(event) || ["Unidentified", "Process"].includes(event.key)) {
    return;
  }
  event.preventDefault();
  if (event.key === "Escape" && event.repeat) {
    panel.status.tabIndex = -1;
    panel.status.focus();
    return;
  }
  panel.press(event);
});

window.addEventListener("resize", () => page.fitScreens());
// A window moved to a screen of another pixel ratio need not be resized.
(function watchPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
    page.fitScreens();
    watchPixelRatio();
  }, { once: true });
})();

// Each program starts once its panel's script has registered it; the
// screens take their size now and again whenever the window changes.
window.addEventListener("DOMContentLoaded", () => {
  page.show(location.hash.slice(1) || "cellwave");
  page.fitScreens();
});
window.addEventListener("hashchange", () => page.show(location.hash.slice(1) || "cellwave"));
