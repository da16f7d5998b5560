"""cellwave's two WebAssembly builds in headless Chromium: the page takes the
SIMD build where the browser has it (this Chromium does) and the plain one
when its address asks (?plain); from the same start value both draw the
same frames, generation by generation, over 1,000 generations."""

from browser import (check, check_console_clean, chromium, fix_clock, served, site_folder,
                     skip_unless_browser, wait_for)

NOON = "2026-01-01T12:00:00Z"
GENERATIONS = 1000


def frame_hashes(url, query, build):
    """The hash of each frame of a run started at noon, for generations 1 to
    GENERATIONS, in the build the page's address gives."""
    with chromium() as driver:
        fix_clock(driver, NOON)
        driver.get(url + query + "#cellwave")
        driver.execute_script("cellwave.recordFrames = true")
        driver.find_element("id", "cellwave-start").click()
        wait_for(driver, "return cellwave.generation >= %d" % GENERATIONS, timeout=60,
                 what="generation %d" % GENERATIONS)
        shown = driver.execute_script("return cellwave.build")
        check(shown == build, "the page at %r runs the %r build, not %r" % (query, shown, build))
        note = driver.find_element("id", "cellwave-build").text
        check(("plain WebAssembly" in note) == (build == "plain"),
              "the page says %r of the %s build" % (note, build))
        hashes = driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; cellwave.frameHashes().then(done);")
        check_console_clean(driver)
    missing = [g for g in range(1, GENERATIONS + 1) if hashes[g] is None]
    check(not missing, "the %s build drew no frame for generations %s" % (build, missing[:10]))
    return hashes[1:GENERATIONS + 1]


def main():
    skip_unless_browser()
    with served(site_folder()) as url:
        simd = frame_hashes(url, "", "simd")
        plain = frame_hashes(url, "?plain", "plain")
    differ = [g + 1 for g in range(GENERATIONS) if simd[g] != plain[g]]
    check(not differ, "the builds' frames differ at generations %s" % differ[:10])
    check(len(set(simd)) > GENERATIONS // 2, "the frames hardly change: %d different of %d"
          % (len(set(simd)), GENERATIONS))
    print("cellwave's SIMD and plain builds: the same %d frames" % GENERATIONS)


if __name__ == "__main__":
    main()
