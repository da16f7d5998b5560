"use strict";
// A browser key press as the bytes an xterm sends for it. The programs'
// own key decoders, the same as in a Linux terminal, turn these into PC
// character and scan codes, so a key means the same in the page as there.

// Cursor and editing keys: the CSI final byte, or the number of a "~" key.
const CSI_KEYS = {
  ArrowUp: "A", ArrowDown: "B", ArrowRight: "C", ArrowLeft: "D", Home: "H", End: "F",
  Insert: 2, Delete: 3, PageUp: 5, PageDown: 6,
  F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24,
};
const SS3_KEYS = { F1: "P", F2: "Q", F3: "R", F4: "S" };
const ESC = 0x1b;

function asciiBytes(text) {
  return Array.from(text, (c) => c.charCodeAt(0));
}

// The xterm modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
function modifierParameter(event) {
  return 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) + (event.ctrlKey ? 4 : 0);
}

// The bytes for a key press ({key, ctrlKey, altKey, shiftKey} as a
// KeyboardEvent has them), or null for a key a terminal sends nothing for.
function terminalKeyBytes(event) {
  const modifier = modifierParameter(event);
  if (event.key in SS3_KEYS) {
    const final = SS3_KEYS[event.key];
    return modifier === 1 ? [ESC, ...asciiBytes("O" + final)]
                          : [ESC, ...asciiBytes(`[1;${modifier}${final}`)];
  }
  if (event.key in CSI_KEYS) {
    const code = CSI_KEYS[event.key];
    if (typeof code === "number") {
      return [ESC, ...asciiBytes(modifier === 1 ? `[${code}~` : `[${code};${modifier}~`)];
    }
    return [ESC, ...asciiBytes(modifier === 1 ? "[" + code : `[1;${modifier}${code}`)];
  }
  const alt = event.altKey ? [ESC] : [];
  switch (event.key) {
    case "Enter": return [...alt, 0x0d];
    case "Backspace": return [...alt, 0x7f];
    case "Escape": return [...alt, ESC];
    case "Tab": return event.shiftKey ? [ESC, ...asciiBytes("[Z")] : [...alt, 0x09];
    case "Pause": case "Cancel": return event.ctrlKey ? [0x03] : null;
  }
  if ([...event.key].length !== 1) return null;  // a named key without bytes
  if (event.ctrlKey) {
    const code = event.key.toUpperCase().charCodeAt(0);
    if (code >= 0x40 && code <= 0x5f) return [...alt, code & 0x1f];
    if (event.key === " ") return [...alt, 0];
    return null;
  }
  return [...alt, ...new TextEncoder().encode(event.key)];
}

// Hands a key press to a module's export that takes a key's terminal bytes
// (pointer, length); false when the key has no bytes.
function typeTerminalKey(module, takeKey, event) {
  const bytes = terminalKeyBytes(event);
  if (!bytes) return false;
  const at = module._malloc(bytes.length);
  module.HEAPU8.set(bytes, at);
  takeKey(at, bytes.length);
  module._free(at);
  return true;
}
