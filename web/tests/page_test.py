"""The page around the three programs, in headless Chromium: the keyboard
goes to the program whose panel is shown (showing another pauses it, the
song's sound too); Tab is
a key while versemill runs and a held Esc leaves the screen; screen readers
find the verses and the status lines as text; the page follows the light or
dark scheme and reduced motion; a start value that stays black is named;
opened from a file, the page says how to serve it."""

import os
import sys
import time

from browser import (check, check_console_clean, chromium, fix_clock, served, site_folder,
                     skip_unless_browser, wait_for)

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "versemill", "host", "e2e"))
from vm_pane import CP437  # noqa: E402  the text screen's glyphs as Unicode

# 00:00:00.300 is tick 5 since midnight: start value 5, whose seeds all die.
BLACK_START_CLOCK = "2026-01-01T00:00:00.300Z"


def key(driver, name, text="", code="", repeat=False, modifiers=0):
    """A key press through the browser's input, as a keyboard gives it."""
    for kind in ("keyDown", "keyUp"):
        event = {"type": kind, "key": name, "code": code, "autoRepeat": repeat,
                 "modifiers": modifiers}
        if kind == "keyDown" and text:
            event["text"] = text
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def letter(driver, c):
    key(driver, c, text=c, code="Key" + c.upper())


def show(driver, program):
    driver.find_element("css selector", "nav button[data-program=%s]" % program).click()


def versemill_cells(driver):
    return driver.execute_script("return Array.from(versemill.screen.cells)")


def screen_lines(cells):
    rows = ["".join(CP437[cells[(r * 80 + c) * 2]] for c in range(80)).rstrip()
            for r in range(25)]
    return [row for row in rows if row.strip()]


def versemill_key(driver, press):
    """Presses a key for versemill and waits for its answer on the screen."""
    shows = driver.execute_script("return versemill.screen.shows")
    press()
    wait_for(driver, "return versemill.exitCode !== null || versemill.screen.shows > %d" % shows,
             what="versemill's answer")


def accessible_texts(driver):
    """The names of the text nodes in the browser's accessibility tree."""
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    return {node["name"]["value"] for node in nodes
            if node.get("role", {}).get("value") in ("StaticText", "text") and "name" in node}


def check_keys_follow_panel(driver):
    """cellwave and versemill both running: a key goes to the one shown.
    The hidden one is paused (cellwave's generations stop) and marked so."""
    show(driver, "cellwave")
    driver.find_element("id", "cellwave-start").click()
    wait_for(driver, "return cellwave.generation >= 10", what="cellwave's run")
    show(driver, "versemill")
    paused_at = driver.execute_script("return cellwave.generation")
    driver.find_element("id", "versemill-start").click()
    wait_for(driver, "return versemill.running()", what="versemill's run")
    versemill_key(driver, lambda: letter(driver, "a"))
    time.sleep(0.5)
    check(driver.execute_script("return cellwave.generation") == paused_at,
          "cellwave went on while hidden")
    check(driver.find_element("css selector", "nav button[data-program=cellwave]").text
          == "cellwave (paused)", "the hidden run is not marked as paused")
    before = versemill_cells(driver)
    show(driver, "cellwave")
    wait_for(driver, "return cellwave.generation > %d" % paused_at, what="cellwave going on")
    letter(driver, "b")
    code = wait_for(driver, "return cellwave.exitCode !== null && [cellwave.exitCode]",
                    what="cellwave's end")[0]
    check(code == 0, "cellwave ended with exit code %r" % code)
    time.sleep(0.3)
    check(versemill_cells(driver) == before, "the key reached the hidden versemill")
    check(driver.execute_script("return versemill.running()"), "versemill ended while hidden")
    return code


def check_versemill_keyboard(driver):
    """versemill shown again takes keys; Tab is one of them (the focus stays);
    a held Esc moves the focus out and the keys after it stay with the page.
    A verse's three lines are in the accessibility tree as text."""
    show(driver, "versemill")
    check(driver.switch_to.active_element.get_attribute("id") == "versemill-keys",
          "versemill's screen does not have the focus")
    lines_before = screen_lines(versemill_cells(driver))
    versemill_key(driver, lambda: letter(driver, "c"))
    verse = [line for line in screen_lines(versemill_cells(driver)) if line not in lines_before]
    check(len(verse) >= 3, "the key added no verse: %r" % verse)
    texts = accessible_texts(driver)
    for line in verse[-3:]:
        check(line.strip() in {t.strip() for t in texts},
              "the verse line %r is not in the accessibility tree" % line)
    versemill_key(driver, lambda: key(driver, "Tab", text="\t", code="Tab"))
    check(driver.switch_to.active_element.get_attribute("id") == "versemill-keys",
          "Tab took the focus from versemill's screen")
    key(driver, "Escape", code="Escape")
    key(driver, "Escape", code="Escape", repeat=True)
    check(driver.switch_to.active_element.get_attribute("id") == "versemill-status",
          "a held Esc left the focus on %r"
          % driver.switch_to.active_element.get_attribute("id"))
    before = versemill_cells(driver)
    letter(driver, "d")
    time.sleep(0.3)
    check(versemill_cells(driver) == before, "a key after leaving the screen reached versemill")
    driver.find_element("id", "versemill-keys").click()
    versemill_key(driver, lambda: letter(driver, "q"))
    code = wait_for(driver, "return versemill.exitCode !== null && [versemill.exitCode]",
                    what="versemill's end")[0]
    check(code == 0, "Q ended versemill with exit code %r" % code)
    status = "versemill ended with exit code 0."
    check(status in accessible_texts(driver), "the status %r is not in the accessibility tree"
          % status)
    role = driver.execute_script("return document.getElementById('versemill-status').role || "
                                 "document.getElementById('versemill-status').getAttribute('role')")
    check(role == "status", "the status line is no status region (%r)" % role)
    check(driver.execute_script("return versemill.screen.cursorMark.hidden"),
          "versemill's cursor still shows after its end")


def check_tuneplay_paused(driver):
    """tuneplay playing, versemill's panel shown: the song's sound stands
    still (the audio clock does not move) and Q ends versemill, not the
    song; tuneplay's panel shown again, the sound goes on and a key ends
    the song with its code."""
    clock = "return tuneplay.audio.currentTime"
    show(driver, "tuneplay")
    driver.find_element("id", "tuneplay-start").click()
    wait_for(driver, "return tuneplay.beganFrame !== null", what="the song's sound")
    show(driver, "versemill")
    driver.find_element("id", "versemill-start").click()
    wait_for(driver, "return versemill.running() && versemill.exitCode === null",
             what="versemill's run")
    held = driver.execute_script(clock)
    versemill_key(driver, lambda: letter(driver, "q"))
    code = wait_for(driver, "return versemill.exitCode !== null && [versemill.exitCode]",
                    what="versemill's end")[0]
    check(code == 0, "Q ended versemill with exit code %r" % code)
    time.sleep(0.5)
    check(driver.execute_script(clock) == held, "tuneplay's sound went on while hidden")
    check(driver.execute_script("return tuneplay.running() && tuneplay.exitCode === null"),
          "the key for versemill ended the hidden song")
    show(driver, "tuneplay")
    wait_for(driver, "return tuneplay.audio.currentTime > %r" % held, what="the song going on")
    letter(driver, "x")
    code = wait_for(driver, "return tuneplay.exitCode !== null && [tuneplay.exitCode]",
                    what="the song's end")[0]
    check(code == ord("x"), "the key ended the song with exit code %r" % code)


def under_media(driver, feature, values, script):
    """What a script returns with a media feature emulated at each value."""
    seen = {}
    for value in values:
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": feature, "value": value}]})
        seen[value] = driver.execute_script(script)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    return seen


def check_scheme_and_motion(driver):
    """The page's colours follow the user's scheme; the cursor blinks only
    when the user has not asked for less motion."""
    backgrounds = under_media(driver, "prefers-color-scheme", ("light", "dark"),
                              "return getComputedStyle(document.body).backgroundColor")
    light = [int(v) for v in backgrounds["light"][4:-1].split(",")[:3]]
    dark = [int(v) for v in backgrounds["dark"][4:-1].split(",")[:3]]
    check(min(light) > 200 and max(dark) < 60, "backgrounds light %s, dark %s" % (light, dark))
    animations = under_media(driver, "prefers-reduced-motion", ("reduce", "no-preference"),
                             "return getComputedStyle(versemill.screen.cursorMark).animationName")
    check(animations == {"reduce": "none", "no-preference": "blink"},
          "the cursor's animation: %r" % animations)


def check_from_file(driver, site):
    """Opened as a file, the page says it needs a server and how to get one;
    served, it does not."""
    check(not driver.find_element("id", "served-from-file").is_displayed(),
          "the page served over http asks for a server")
    driver.get("file://" + os.path.join(site, "index.html"))
    text = driver.find_element("id", "served-from-file").text
    check("python3 -m http.server" in text, "opened as a file the page says %r" % text)


def check_black_start(driver, url):
    """A start value whose seeds all die: the status says so."""
    fix_clock(driver, BLACK_START_CLOCK)
    driver.get(url + "#cellwave")
    driver.find_element("id", "cellwave-start").click()
    wait_for(driver, "return cellwave.status.textContent.includes('Start value 5 places no seed "
             "that lives')", what="the black start named")
    letter(driver, "x")
    wait_for(driver, "return cellwave.exitCode === 0", what="cellwave's end")


def main():
    skip_unless_browser()
    site = site_folder()
    with served(site) as url, chromium() as driver:
        driver.get(url)
        check_keys_follow_panel(driver)
        check_versemill_keyboard(driver)
        check_tuneplay_paused(driver)
        check_scheme_and_motion(driver)
        check_console_clean(driver)
        check_from_file(driver, site)
    with served(site) as url, chromium() as driver:
        check_black_start(driver, url)
        check_console_clean(driver)
    print("the page in the browser: ok")


if __name__ == "__main__":
    main()
