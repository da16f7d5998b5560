"use strict";
// The PC's colour text screen on a canvas: 80 x 25 cells of 8 x 16 pixels,
// each a code page 437 glyph from the page's own font file in its
// attribute's foreground colour on its background colour.

// The 16 colours of the PC's text modes, as 0xRRGGBB.
const TEXT_COLOURS = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500,
                      0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff,
                      0xffff55, 0xffffff];

// The font, 16 bytes a glyph, loaded once for every screen of the page
// before any program starts.
let textFont = null;
const textFontReady = fetch("cp437-8x16.bin").then((r) => r.arrayBuffer())
  .then((b) => { textFont = new Uint8Array(b); });

// With a mirror element, the screen's lines are also kept there as text, a
// paragraph a line that is not blank, each changed only when its line
// changes: a live region there is read out line by line as it changes.
class TextScreen {
  static COLUMNS = 80;
  static ROWS = 25;

  constructor(canvas, mirror) {
    this.canvas = canvas;
    this.mirror = mirror;
    this.context = canvas.getContext("2d");
    this.image = this.context.createImageData(640, 400);
    this.pixels = new Uint32Array(this.image.data.buffer);
    // What the screen shows: character and attribute of each cell, and the
    // 1-based cursor position.
    this.cells = new Uint8Array(4000);
    this.cursor = [1, 1];
    this.shows = 0;  // how many times the program has shown it
    this.cursorMark = document.createElement("div");
    this.cursorMark.className = "cursor";
    this.cursorMark.hidden = true;
    canvas.parentElement.appendChild(this.cursorMark);
  }

  // A colour as the canvas holds it in memory (bytes red, green, blue, alpha).
  static canvasColour(rgb) {
    return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
  }

  // The cells, the cursor and the screen's text (its lines, each ended by
  // a line feed).
  show(cells, column, row, text) {
    const font = textFont;
    this.cells.set(cells);
    this.cursor = [column, row];
    for (let cell = 0; cell < 2000; cell++) {
      const glyph = this.cells[2 * cell] * 16;
      const attribute = this.cells[2 * cell + 1];
      const fg = TextScreen.canvasColour(TEXT_COLOURS[attribute & 15]);
      const bg = TextScreen.canvasColour(TEXT_COLOURS[(attribute >> 4) & 7]);
      let at = Math.floor(cell / 80) * 16 * 640 + (cell % 80) * 8;
      for (let y = 0; y < 16; y++, at += 640) {
        const bits = font[glyph + y];
        for (let x = 0; x < 8; x++) this.pixels[at + x] = bits & (0x80 >> x) ? fg : bg;
      }
    }
    this.context.putImageData(this.image, 0, 0);
    // The cursor: a blinking underline over the canvas, in its cell's colour.
    const style = this.cursorMark.style;
    style.left = `${((column - 1) / 80) * 100}%`;
    style.top = `${((row - 1) / 25 + 14 / 400) * 100}%`;
    const attribute = this.cells[((row - 1) * 80 + column - 1) * 2 + 1];
    style.background = "#" + TEXT_COLOURS[attribute & 15].toString(16).padStart(6, "0");
    this.cursorMark.hidden = false;
    this.mirrorText(text);
    this.shows++;
  }

  mirrorText(text) {
    const lines = text.split("\n").filter((line) => line.trim() !== "");
    const kept = this.mirror.children;
    for (let i = 0; i < lines.length; i++) {
      if (i < kept.length) {
        if (kept[i].textContent !== lines[i]) kept[i].textContent = lines[i];
      } else {
        const paragraph = document.createElement("p");
        paragraph.textContent = lines[i];
        this.mirror.appendChild(paragraph);
      }
    }
    while (kept.length > lines.length) kept[kept.length - 1].remove();
  }

  // The screen as a program leaves it when it has none to show.
  clear() {
    this.show(new Uint8Array(4000).map((_, i) => (i % 2 ? 0x07 : 0x20)), 1, 1, "");
    this.hideCursor();
  }

  hideCursor() { this.cursorMark.hidden = true; }
}
