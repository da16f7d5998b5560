"""versemill in the page, in headless Chromium, against the Linux program in
a tmux pane: with both clocks frozen at the same moment and the shipped word
file, the same keys give the same characters, colours and cursor (the
page's cell model against the pane), the same exit code after Q and after
the break key; the canvas draws the cell model exactly (checked in a
screenshot, glyph pixel by glyph pixel); browser keys become the bytes a
terminal sends for them."""

import io
import os
import sys
import time

from browser import (check, check_console_clean, chromium, fail, fix_clock, save_screenshot,
                     served, site_folder, skip_unless_browser, wait_for)

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "versemill", "host", "e2e"))
import vm_pane  # noqa: E402  the Linux program's pane and its reading back

FROZEN_CLOCK = "2026-12-22 12:34:56.78"  # libfaketime's form
FROZEN_PAGE_CLOCK = "2026-12-22T12:34:56.780Z"
SHIPPED_WORDS = os.path.join(SOURCE_DIR, "versemill", "data", "haiku.dat")

# A key as tmux names it, and as Selenium sends it.
KEYS = {"a": "a", "x": "x", "Q": "Q", "Enter": "\ue007", "F1": "\ue031", "Up": "\ue013",
        "C-c": None}

# terminalKeyBytes's table: a KeyboardEvent's fields, and the bytes.
KEY_BYTES = [
    ({"key": "a"}, [0x61]),
    ({"key": "Q", "shiftKey": True}, [0x51]),
    ({"key": "é"}, [0xC3, 0xA9]),
    ({"key": "Enter"}, [0x0D]),
    ({"key": "Backspace"}, [0x7F]),
    ({"key": "Tab"}, [0x09]),
    ({"key": "Tab", "shiftKey": True}, [0x1B, 0x5B, 0x5A]),
    ({"key": "Escape"}, [0x1B]),
    ({"key": "x", "altKey": True}, [0x1B, 0x78]),
    ({"key": "c", "ctrlKey": True}, [0x03]),
    ({"key": "Pause", "ctrlKey": True}, [0x03]),
    ({"key": "Pause"}, None),
    ({"key": " ", "ctrlKey": True}, [0x00]),
    ({"key": "ArrowUp"}, [0x1B, 0x5B, 0x41]),
    ({"key": "ArrowLeft", "ctrlKey": True}, [0x1B] + list(b"[1;5D")),
    ({"key": "Home"}, [0x1B, 0x5B, 0x48]),
    ({"key": "Delete"}, [0x1B] + list(b"[3~")),
    ({"key": "PageDown", "shiftKey": True}, [0x1B] + list(b"[6;2~")),
    ({"key": "F1"}, [0x1B, 0x4F, 0x50]),
    ({"key": "F4", "altKey": True}, [0x1B] + list(b"[1;3S")),
    ({"key": "F5"}, [0x1B] + list(b"[15~")),
    ({"key": "F12"}, [0x1B] + list(b"[24~")),
    ({"key": "Unidentified"}, None),
]


class PageScreen:
    """The page's cell model in the form vm_pane compares a pane with."""

    def __init__(self, cells, cursor):
        self.cells = {(c, r): (cells[((r - 1) * 80 + c - 1) * 2],
                               cells[((r - 1) * 80 + c - 1) * 2 + 1])
                      for r in range(1, 26) for c in range(1, 81)}
        self.column, self.row = cursor
        self.raw = cells


def page_screen(driver):
    cells, cursor = driver.execute_script(
        "return [Array.from(versemill.screen.cells), versemill.screen.cursor]")
    return PageScreen(cells, tuple(cursor))


def press_in_page(driver, key):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    shows = driver.execute_script("return versemill.screen.shows")
    actions = ActionChains(driver)
    if key == "C-c":
        actions.key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL)
    else:
        actions.send_keys(KEYS[key])
    actions.perform()
    wait_for(driver, "return versemill.exitCode !== null || versemill.screen.shows > %d" % shows,
             what="versemill's answer to " + key)


def with_last_clearing_in_terminal_colours(screen):
    """The page's screen after a normal end: the Linux host makes its last
    clearing in the terminal's own default colours (a light-themed terminal
    stays light), where the page keeps the grey on black."""
    cells = {place: (code, vm_pane.vm_model.TERMINAL_DEFAULT if attribute == 0x07 else attribute)
             for place, (code, attribute) in screen.cells.items()}
    screen.cells = cells
    return screen


def check_pane_shows(pane, screen, after):
    problems = []

    def matches():
        nonlocal problems
        problems = vm_pane.screen_differences(pane.capture(), pane.cursor(), screen, "truecolour")
        return not problems

    try:
        pane.wait_until(matches, 10)
    except AssertionError:
        fail("after %s the Linux program's screen differs from the page's:\n%s\n"
             "the pane shows:\n%s" % (after, "\n".join(problems), "\n".join(pane.text_rows())))


def check_drawing(driver, screen):
    """Every glyph pixel of the canvas in a screenshot against the cell model
    and the font: foreground where the glyph has a dot, background elsewhere.
    The cursor's cell is left out (the cursor mark is drawn over it)."""
    from PIL import Image
    font = bytes(driver.execute_script("return textFontReady.then(() => Array.from(textFont))"))
    canvas = driver.find_element("id", "versemill-canvas")
    shot = Image.open(io.BytesIO(canvas.screenshot_as_png)).convert("RGB")
    sx, sy = shot.width / 640, shot.height / 400
    check(sx >= 1 and sy >= 1, "screen drawn smaller than 640 x 400: %s" % (shot.size,))
    wrong = []
    for (column, row), (code, attribute) in screen.cells.items():
        if (column, row) == (screen.column, screen.row):
            continue
        fg = vm_pane.VGA[attribute & 15]
        bg = vm_pane.VGA[(attribute >> 4) & 7]
        for y in range(16):
            bits = font[code * 16 + y]
            for x in range(8):
                px = (column - 1) * 8 + x
                py = (row - 1) * 16 + y
                r, g, b = shot.getpixel((int((px + 0.5) * sx), int((py + 0.5) * sy)))
                want = fg if bits & (0x80 >> x) else bg
                if (r << 16 | g << 8 | b) != want:
                    wrong.append((column, row, x, y))
    check(not wrong, "%d glyph pixels drawn wrong, first %s" % (len(wrong), wrong[:5]))


def check_key_table(driver):
    for event, expected in KEY_BYTES:
        got = driver.execute_script(
            "return terminalKeyBytes(Object.assign({ctrlKey: false, altKey: false, "
            "shiftKey: false}, arguments[0]))", event)
        check(got == expected, "%s gives %s, not %s" % (event, got, expected))


def run_both(driver, url, keys, exit_code, words=None):
    """The same keys to the page and to the Linux program; the screens after
    each key and the exit code at the end (None: the run goes on). words: a
    word file the page is given through its file chooser; else both read the
    shipped one."""
    pane = vm_pane.Pane()
    try:
        with open(words or SHIPPED_WORDS, "rb") as f:
            pane.word_file(f.read())
        pane.start(clock=FROZEN_CLOCK)
        driver.get(url + "#versemill")
        if words:
            driver.find_element("id", "versemill-file").send_keys(words)
            wait_for(driver, "return versemill.wordFileName === %r" % os.path.basename(words),
                     what="the chosen word file")
        shows = driver.execute_script("return versemill.screen.shows")
        driver.find_element("id", "versemill-start").click()
        wait_for(driver, "return versemill.screen.shows > %d" % shows, what="versemill's screen")
        check_pane_shows(pane, page_screen(driver), "the start")
        for n, key in enumerate(keys):
            press_in_page(driver, key)
            pane.keys(key)
            screen = page_screen(driver)
            if n == len(keys) - 1 and exit_code == 0:
                screen = with_last_clearing_in_terminal_colours(screen)
            check_pane_shows(pane, screen, key)
        if exit_code is None:
            return  # the run goes on in the page
        code = wait_for(driver, "return versemill.exitCode !== null && [versemill.exitCode]",
                        what="the end of the run")[0]
        check(code == exit_code, "the page's run ended with %r, not %d" % (code, exit_code))
        check(pane.wait_status() == exit_code, "the Linux program ended with %r, not %d"
              % (pane.status(), exit_code))
        check("exit code %d" % exit_code in driver.find_element("id", "versemill-status").text,
              "the page does not say how the run ended")
    finally:
        pane.close()


def main():
    skip_unless_browser()
    check(os.access(vm_pane.VERSEMILL, os.X_OK), "no Linux versemill at %s (BIN_DIR)"
          % vm_pane.VERSEMILL)
    with served(site_folder()) as url, chromium() as driver:
        fix_clock(driver, FROZEN_PAGE_CLOCK)
        driver.get(url + "#versemill")
        check_key_table(driver)
        run_both(driver, url, ["a", "x", "Enter", "F1", "Up"], None)
        check_drawing(driver, page_screen(driver))
        save_screenshot(driver, "versemill", "versemill.png")
        press_in_page(driver, "Q")
        run_both(driver, url, ["a", "Enter", "Q"], 0)
        run_both(driver, url, ["a", "C-c"], 255)
        run_both(driver, url, ["a", "x", "Q"], 0, words=vm_pane.FIXTURE)
        check_console_clean(driver)
    print("versemill in the browser: ok")


if __name__ == "__main__":
    main()
