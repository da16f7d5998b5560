"""What the browser tests share: the page served from the web build's site
folder on a free localhost port, and a headless Chromium driven through
chromedriver with an empty profile of its own."""

import contextlib
import functools
import http.server
import os
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common",
                                "e2e"))
from checklist import check, fail  # noqa: E402, F401 (the tests take them from here)

SKIP = 77  # the exit code CTest reads as "skipped"

CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--window-size=1100,1000",
                  "--autoplay-policy=no-user-gesture-required"]


def skip_unless_browser():
    """Ends the test as skipped, with a line saying why, when Chromium, its
    driver or Selenium is missing."""
    missing = [tool for tool in ("chromium", "chromedriver") if not shutil.which(tool)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("SKIP: no " + ", ".join(missing) + " on this machine")
        sys.exit(SKIP)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def served(site):
    """The site folder on http://127.0.0.1:<free port>/."""
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d/" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def chromium():
    """A headless Chromium with a new empty profile, removed afterwards."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="web-browser-test-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + profile]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def fix_clock(driver, iso_time):
    """Freezes the page's wall clock (Date) at a UTC time, before any page
    script runs; the monotonic clock the pacing uses keeps running."""
    driver.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": "UTC"})
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
      (() => {
        const fixed = Date.parse(%r);
        const RealDate = Date;
        class FixedDate extends RealDate {
          constructor(...args) { if (args.length) super(...args); else super(fixed); }
          static now() { return fixed; }
        }
        window.Date = FixedDate;
      })();""" % iso_time})


def wait_for(driver, script, timeout=20, what="the page", every=0.05):
    """Polls a script every `every` seconds until it returns a true value;
    returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = driver.execute_script(script)
        if value:
            return value
        if time.monotonic() > deadline:
            fail("waited %g s for %s, in vain (%s)" % (timeout, what, script))
        time.sleep(every)


def site_folder():
    site = os.environ.get("WEB_SITE")
    check(site and os.path.isfile(os.path.join(site, "index.html")),
          "WEB_SITE must name the web build's site folder")
    return site


def save_screenshot(driver, element_id, name):
    """A PNG of one element of the page into the folder WEB_SCREENSHOTS names
    (make_screenshots.sh sets it for the README's pictures); without it the
    test writes nothing."""
    folder = os.environ.get("WEB_SCREENSHOTS")
    if not folder:
        return
    element = driver.find_element("id", element_id)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(element.screenshot_as_png)


def check_console_clean(driver):
    """Nothing the page did ended in an error in the browser's console (an
    uncaught exception, a failed load)."""
    errors = [entry["message"] for entry in driver.get_log("browser")
              if entry["level"] == "SEVERE" or "Uncaught" in entry["message"]]
    check(not errors, "the console holds errors:\n" + "\n".join(errors))
