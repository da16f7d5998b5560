"""The page on a phone, in headless Chromium emulating a 390 x 844 touch
screen: it lays out 390 wide with nothing beyond the screen's edge; a tap
ends cellwave; text an on-screen keyboard types into versemill's field adds
verses and its Q ends it, the Break button breaks; a tap stops tuneplay
(as the space bar)."""

import time

from browser import (check, check_console_clean, chromium, served, site_folder,
                     skip_unless_browser, wait_for)

WIDTH, HEIGHT = 390, 844


def tap(driver, element_id=None, selector=None):
    """A finger's tap on the middle of an element."""
    if element_id:
        selector = "#" + element_id
    x, y = driver.execute_script("""
        const element = document.querySelector(arguments[0]);
        element.scrollIntoView({ block: "center" });
        const r = element.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];""", selector)
    for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def ended(driver, program):
    return wait_for(driver, "return %s.exitCode !== null && [%s.exitCode]" % (program, program),
                    what="the end of " + program)[0]


def check_layout(driver):
    width, scroll = driver.execute_script(
        "return [document.documentElement.clientWidth, document.documentElement.scrollWidth]")
    check(width == WIDTH, "the page lays out %d wide on a %d-pixel phone" % (width, WIDTH))
    check(scroll <= WIDTH, "the page is %d wide, beyond the phone's %d" % (scroll, WIDTH))


def check_cellwave(driver):
    tap(driver, "cellwave-start")
    wait_for(driver, "return cellwave.generation >= 10", what="cellwave's run")
    tap(driver, "cellwave-canvas")
    code = ended(driver, "cellwave")
    check(code == 0, "a tap ended cellwave with exit code %r" % code)


def start(driver, program, running):
    """Shows a program's panel and starts it, by taps; waits for the script
    `running` to be true."""
    tap(driver, selector="nav button[data-program=%s]" % program)
    tap(driver, program + "-start")
    wait_for(driver, running, what=program + "'s run")


def check_versemill(driver):
    start(driver, "versemill", "return versemill.running()")
    tap(driver, "versemill-keys")
    check(driver.switch_to.active_element.get_attribute("id") == "versemill-keys",
          "a tap on versemill's screen does not give its field the focus")
    # Each key adds a verse: its pattern line and three lines (the screen's text
    # lines count them).
    lines = "return versemill.screen.mirror.children.length"
    for text in ("a", "b"):
        before = driver.execute_script(lines)
        driver.execute_cdp_cmd("Input.insertText", {"text": text})
        wait_for(driver, "%s === %d" % (lines, before + 4), what="the verse for %r" % text)
    check(driver.execute_script("return versemill.focusTarget.value") == "",
          "the field keeps what was typed")
    driver.execute_cdp_cmd("Input.insertText", {"text": "q"})
    code = ended(driver, "versemill")
    check(code == 0, "Q typed into the field ended versemill with exit code %r" % code)
    tap(driver, "versemill-start")
    wait_for(driver, "return versemill.running() && versemill.exitCode === null",
             what="versemill's second run")
    tap(driver, selector="#versemill .touch-keys button[data-ctrl]")
    code = ended(driver, "versemill")
    check(code == 255, "the Break button ended versemill with exit code %r" % code)


def check_tuneplay(driver):
    start(driver, "tuneplay", "return tuneplay.beganFrame !== null")
    time.sleep(1)
    tap(driver, selector="#tuneplay .screen")
    code = wait_for(driver, "return tuneplay.exitCode !== null && tuneplay.sound && "
                    "[tuneplay.exitCode, tuneplay.sound.played]", timeout=10,
                    what="the end of the song")
    check(code[0] == 32, "a tap ended the song with exit code %r, not 32" % code[0])
    check(code[1] < 48000 * 2, "the song played %d samples after a tap at 1 s" % code[1])


def main():
    skip_unless_browser()
    with served(site_folder()) as url, chromium() as driver:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 3, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 5})
        driver.get(url + "#cellwave")
        check_layout(driver)
        check_cellwave(driver)
        check_versemill(driver)
        check_tuneplay(driver)
        check_console_clean(driver)
    print("the page on a phone: ok")


if __name__ == "__main__":
    main()
