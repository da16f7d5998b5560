"""cellwave in the page, in headless Chromium: with the wall clock frozen at
noon UTC (start value 89) the canvas holds the Linux core's frame of the
generation the page says it shows; it keeps 70
generations a second on a small share of the main thread; the picture
scales by whole device pixels at any window size; a key (not a
modifier alone) or a click ends it with exit code 0 and it can start again."""

import base64
import os
import statistics
import subprocess
import time

from browser import (check, check_console_clean, chromium, fail, fix_clock, save_screenshot,
                     served, site_folder, skip_unless_browser, wait_for)

NOON = "2026-01-01T12:00:00Z"
NOON_START_VALUE = 89  # 786,521 ticks since midnight, low 16 bits

READ_CANVAS = """
  const done = arguments[arguments.length - 1];
  cellwave.readPixels().then(([generation, data]) => {
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    done([generation, btoa(text)]);
  });
"""


def reference_frame(generation):
    """The Linux core's picture as 320 x 200 RGB bytes."""
    tool = os.path.join(os.environ["WEB_REFERENCE_DIR"], "cellwave_frame")
    ppm = subprocess.run([tool, str(NOON_START_VALUE), str(generation)], check=True,
                         capture_output=True).stdout
    header = b"P6\n320 200\n255\n"
    check(ppm.startswith(header), "reference tool wrote no 320 x 200 PPM")
    return ppm[len(header):]


def check_frame(driver, min_lit=0):
    generation, encoded = driver.execute_async_script(READ_CANVAS)
    rgba = base64.b64decode(encoded)
    rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
    check(all(rgba[3::4][i] == 255 for i in range(0, 64000, 997)), "canvas pixels not opaque")
    expected = reference_frame(generation)
    if rgb != expected:
        wrong = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != expected[i:i + 3])
        fail("generation %d: %d of 64000 pixels differ from the Linux core's" % (generation, wrong))
    lit = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != b"\0\0\0")
    check(lit >= min_lit, "generation %d shows only %d lit pixels" % (generation, lit))
    return generation


# Windows (CSS pixels) and device pixel ratios, with the whole device pixels
# per picture pixel (across, down) the picture takes in each: the largest
# that fits the window's width and its height less the page's own lines,
# down as near to 1.2 times across as whole pixels allow.
SHAPES = [
    (1100, 857, 1.0, (2, 2)),
    (1100, 1000, 1.0, (3, 4)),
    (1707, 960, 1.5, (5, 6)),
    (390, 844, 3.0, (3, 4)),
    (1280, 720, 2.0, (4, 5)),
]


def check_shape(driver):
    """The picture at each window size: every picture pixel the same whole
    number of device pixels, as large as fits."""
    for width, height, ratio, (across, down) in SHAPES:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
        # Layout keeps sizes in 1/64 CSS pixel: that much is the painter's to round.
        slack = ratio / 64
        deadline = time.monotonic() + 5
        while True:
            shown = driver.execute_script("""
                const r = document.getElementById('cellwave-canvas').getBoundingClientRect();
                return [r.width * devicePixelRatio, r.height * devicePixelRatio];""")
            if abs(shown[0] - 320 * across) < slack and abs(shown[1] - 200 * down) < slack:
                break
            check(time.monotonic() < deadline,
                  "in %d x %d at %.1f the picture is %.2f x %.2f device pixels, not %d x %d"
                  % (width, height, ratio, shown[0], shown[1], 320 * across, 200 * down))
            time.sleep(0.05)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def main_thread_seconds(driver):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def check_speed(driver):
    """Generations a second in one-second windows, and the main thread's busy
    time over them as the browser's own metrics count it. The median window
    allows for one in which this busy machine preempted the browser."""
    driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "timeTicks"})
    rates = []
    busy_start = main_thread_seconds(driver)
    wall_start = time.monotonic()
    for _ in range(5):
        g0, t0 = driver.execute_script("return [cellwave.generation, performance.now()]")
        time.sleep(1.0)
        g1, t1 = driver.execute_script("return [cellwave.generation, performance.now()]")
        rates.append((g1 - g0) * 1000.0 / (t1 - t0))
    busy = (main_thread_seconds(driver) - busy_start) / (time.monotonic() - wall_start)
    rate = statistics.median(rates)
    print("cellwave: %.1f generations a second (windows %s), main thread busy %.1f %%"
          % (rate, ", ".join("%.1f" % r for r in rates), busy * 100))
    check(66 <= rate <= 71, "%.1f generations a second, not 70" % rate)
    check(busy < 0.10, "main thread busy %.1f %% of the time" % (busy * 100))


def press_modifier_then_key(driver):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    ActionChains(driver).key_down(Keys.SHIFT).key_up(Keys.SHIFT).perform()
    time.sleep(0.3)
    check(driver.execute_script("return cellwave.exitCode") is None,
          "a modifier pressed alone ended the run")
    ActionChains(driver).send_keys("x").perform()


def check_ended(driver):
    code = wait_for(driver, "return cellwave.exitCode !== null && [cellwave.exitCode]",
                    what="the end of the run")[0]
    check(code == 0, "exit code %r" % code)
    status = driver.find_element("id", "cellwave-status").text
    check("exit code 0" in status, "status line says %r" % status)
    button = driver.find_element("id", "cellwave-start")
    check(button.is_displayed() and button.text == "Start again", "no way to start again")
    return button


def main():
    skip_unless_browser()
    with served(site_folder()) as url, chromium() as driver:
        fix_clock(driver, NOON)
        driver.get(url + "#cellwave")
        driver.find_element("id", "cellwave-start").click()
        wait_for(driver, "return cellwave.generation >= 200", what="generation 200")
        generation = check_frame(driver, min_lit=1000)
        check_shape(driver)
        check_speed(driver)
        later = check_frame(driver)
        check(later > generation, "the picture did not move on")
        save_screenshot(driver, "cellwave", "cellwave.png")
        press_modifier_then_key(driver)
        again = check_ended(driver)

        again.click()
        wait_for(driver, "return cellwave.generation >= 5", what="the second run")
        check_frame(driver)
        driver.find_element("id", "cellwave-canvas").click()
        check_ended(driver)
        check_console_clean(driver)
    print("cellwave in the browser: ok")


if __name__ == "__main__":
    main()
