"""tuneplay in the page, in headless Chromium: the shipped song's samples as
the AudioWorklet played them equal `tunesmith wav`'s within the WAV's
rounding, with no gap; the title lines are on the text screen; a key ends
the song early with the key's code as exit code."""

import base64
import os
import struct
import sys
import subprocess
import tempfile
import time
import wave

from browser import (check, check_console_clean, chromium, fail, save_screenshot, served,
                     site_folder, skip_unless_browser, wait_for)

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SONG = os.path.join(SOURCE_DIR, "tuneplay", "data", "new_year.tune")
sys.path.insert(0, os.path.join(SOURCE_DIR, "versemill", "host", "e2e"))
from vm_pane import CP437  # noqa: E402  the text screen's glyphs as Unicode

# The worklet's capture, as little-endian float32 bytes in base64.
READ_CAPTURE = """
  const blocks = tuneplay.sound.capture;
  const all = new Float32Array(blocks.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of blocks) { all.set(b, at); at += b.length; }
  const bytes = new Uint8Array(all.buffer);
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
"""


def wav_samples():
    """The shipped song as `tunesmith wav` renders it, 16-bit samples."""
    tunesmith = os.path.join(os.environ.get("BIN_DIR", ""), "tunesmith")
    check(os.access(tunesmith, os.X_OK), "no tunesmith at %s (BIN_DIR)" % tunesmith)
    with tempfile.TemporaryDirectory(prefix="web-tuneplay-") as folder:
        path = os.path.join(folder, "song.wav")
        subprocess.run([tunesmith, "wav", SONG, path], check=True)
        with wave.open(path, "rb") as wav:
            check(wav.getframerate() == 48000 and wav.getnchannels() == 1, "not 48 kHz mono")
            frames = wav.readframes(wav.getnframes())
    return struct.unpack("<%dh" % (len(frames) // 2), frames)


def title_lines():
    lines = []
    with open(SONG, encoding="utf-8") as song:
        for line in song:
            if line.startswith('title "'):
                lines.append(line[len('title "'):line.rindex('"')])
    return lines


def screen_rows(driver):
    cells = driver.execute_script("return Array.from(tuneplay.screen.cells)")
    return ["".join(CP437[cells[(r * 80 + c) * 2]] for c in range(80))
            for r in range(25)]


def start(driver, capture):
    driver.execute_script("tuneplay.capture = arguments[0]", capture)
    shows = driver.execute_script("return tuneplay.screen.shows")
    driver.find_element("id", "tuneplay-start").click()
    wait_for(driver, "return tuneplay.screen.shows > %d" % shows, what="the title")


def ended(driver, timeout):
    # Polled slowly: each poll is a task on the main thread being measured.
    return wait_for(driver, "return tuneplay.exitCode !== null && tuneplay.sound && "
                    "[tuneplay.exitCode, tuneplay.sound.played, tuneplay.sound.gaps]",
                    timeout=timeout, what="the end of the song", every=0.5)


def main_thread_seconds(driver):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def check_song(driver, expected):
    driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "timeTicks"})
    start(driver, True)
    busy_start, wall_start = main_thread_seconds(driver), time.monotonic()
    rows = screen_rows(driver)
    for line in title_lines():
        check(line in rows, "title line %r not on the screen:\n%s" % (line, "\n".join(rows)))
    save_screenshot(driver, "tuneplay", "tuneplay.png")
    code, played, gaps = ended(driver, timeout=len(expected) / 48000 + 30)
    busy = (main_thread_seconds(driver) - busy_start) / (time.monotonic() - wall_start)
    print("tuneplay: %d samples played, %d gaps, main thread busy %.1f %%"
          % (played, len(gaps), busy * 100))
    check(code == 0, "the song ended with exit code %r" % code)
    check(not gaps, "gaps in the sound after %s samples" % gaps)
    data = base64.b64decode(driver.execute_script(READ_CAPTURE))
    samples = struct.unpack("<%df" % (len(data) // 4), data)
    check(len(samples) == len(expected), "%d samples played, tunesmith wav has %d"
          % (len(samples), len(expected)))
    worst = max(range(len(samples)), key=lambda i: abs(samples[i] * 32767 - expected[i]))
    error = abs(samples[worst] * 32767 - expected[worst])
    check(error <= 1, "sample %d is %.1f in the page, %d in the WAV"
          % (worst, samples[worst] * 32767, expected[worst]))
    check(max(abs(s) for s in expected) > 1000, "the WAV is silent")


def check_key_ends_song(driver, song_samples, program=None):
    """A key 1.5 s into the song ends it. program: a song program file the
    page is given through its file chooser first."""
    from selenium.webdriver.common.action_chains import ActionChains
    if program:
        driver.find_element("id", "tuneplay-file").send_keys(program)
        wait_for(driver, "return tuneplay.songName === %r" % os.path.basename(program),
                 what="the chosen song program")
    start(driver, False)
    rows = screen_rows(driver)
    for line in title_lines():
        check(line in rows, "title line %r not on the screen" % line)
    time.sleep(1.5)
    ActionChains(driver).send_keys("x").perform()
    code, played, gaps = ended(driver, timeout=10)
    check(code == ord("x"), "the key ended the song with exit code %r, not %d" % (code, ord("x")))
    check(played < song_samples / 2, "the song played on for %d samples after the key" % played)
    check("exit code %d" % ord("x") in driver.find_element("id", "tuneplay-status").text,
          "the page does not say how the song ended")


# A 5 ms window holds tone when the sound in it has an edge: a step between
# neighbouring samples no fade or decay comes near (a tone's edges swing by
# a quarter of full scale and more).
WINDOW = 240
EDGE = 0.05


def tone_windows(samples):
    """For each 5 ms window of samples (floats, full scale 1), whether it
    holds tone."""
    return [any(abs(samples[i] - samples[i - 1]) > EDGE
                for i in range(max(1, w), min(len(samples), w + WINDOW)))
            for w in range(0, len(samples), WINDOW)]


def captured(driver):
    data = base64.b64decode(driver.execute_script(READ_CAPTURE))
    return struct.unpack("<%df" % (len(data) // 4), data)


AUDIO_FRAME = "return tuneplay.beganFrame !== null && Math.round(tuneplay.audio.currentTime * 48000)"


def press_key(driver, text):
    """A key press through the browser's input, as a keyboard gives it."""
    for kind in ("keyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": text, "text": text if kind == "keyDown" else "",
            "code": "Key" + text.upper(), "windowsVirtualKeyCode": ord(text.upper())})


def check_key_stops_sound(driver, at_seconds):
    """A key at a moment of the shipped song: the sound leaving the page's
    audio graph (the worklet's samples at the audio frames they were played)
    has tone until the key and none from 200 ms after it, and the exit code
    is the key's. The key's moment is the audio clock read just before it
    is pressed."""
    start(driver, True)
    began = wait_for(driver, "return tuneplay.beganFrame !== null && [tuneplay.beganFrame]",
                     what="the sound")[0]
    key_frame = 0
    while key_frame - began < at_seconds * 48000:
        time.sleep(0.01)
        key_frame = driver.execute_script(AUDIO_FRAME)
    press_key(driver, "x")
    code, played, gaps = ended(driver, timeout=10)
    check(code == ord("x"), "a key at %.1f s ended the song with exit code %r" % (at_seconds, code))
    tone = tone_windows(captured(driver))
    key_window = (key_frame - began) // WINDOW
    last_tone = max(w for w, t in enumerate(tone) if t)
    after_ms = (last_tone + 1 - key_window) * WINDOW / 48
    print("tuneplay: key at %.3f s of sound, tone until %.0f ms after it, %d gaps"
          % ((key_frame - began) / 48000, after_ms, len(gaps)))
    check(any(tone[key_window - 20:key_window]), "no tone in the 100 ms before the key at %.1f s"
          % at_seconds)
    check(after_ms <= 200, "tone %.0f ms after the key at %.1f s" % (after_ms, at_seconds))


def check_first_tone(driver, wav_tone):
    """The first tone after the click that starts the song, on the page's
    own clock: the audio's output timestamp ties its frames to it. The song
    begins as the WAV does (the same silence before its first tone)."""
    start(driver, True)
    began = wait_for(driver, "return tuneplay.beganFrame !== null && [tuneplay.beganFrame]",
                     what="the sound")[0]
    time.sleep(0.5)
    press_key(driver, "x")
    ended(driver, timeout=10)
    first = tone_windows(captured(driver)).index(True)
    check(first == wav_tone, "the first tone in window %d of the page's sound, %d of the WAV's"
          % (first, wav_tone))
    delay_ms = driver.execute_script("""
        const stamp = tuneplay.audio.getOutputTimestamp();
        const frame = arguments[0];
        const heard = stamp.performanceTime + (frame / 48000 - stamp.contextTime) * 1000;
        return heard - tuneplay.startEvent.timeStamp;""", began + first * WINDOW)
    print("tuneplay: first tone %.0f ms after the click" % delay_ms)
    check(0 < delay_ms <= 300, "the first tone came %.0f ms after the click" % delay_ms)


def check_unplayable_file(driver):
    """A file that is neither a song source nor a song program is refused,
    saying why, the last song's title is cleared, and the page offers to
    start again."""
    driver.find_element("id", "tuneplay-file").send_keys(os.path.join(SOURCE_DIR, "README.md"))
    wait_for(driver, "return tuneplay.songName === 'README.md'", what="the chosen file")
    driver.find_element("id", "tuneplay-start").click()
    wait_for(driver, "return tuneplay.status.textContent.includes('cannot be played: line ')",
             what="the refusal")
    check(driver.find_element("id", "tuneplay-start").is_displayed(), "no way to start again")
    rows = screen_rows(driver)
    check(not "".join(rows).strip(), "the last song's screen stays:\n" + "\n".join(rows))
    check(driver.execute_script("return tuneplay.screen.mirror.children.length") == 0,
          "the last song's title stays in the screen's text")


def main():
    skip_unless_browser()
    expected = wav_samples()
    with served(site_folder()) as url, chromium() as driver:
        driver.get(url + "#tuneplay")
        wav_tone = tone_windows([s / 32767 for s in expected]).index(True)
        check_first_tone(driver, wav_tone)
        check_song(driver, expected)
        for at_seconds in (0.5, 3, 8):
            check_key_stops_sound(driver, at_seconds)
        check_key_ends_song(driver, len(expected))
        # The shipped song program, as the Linux build makes it.
        check_key_ends_song(driver, len(expected),
                            os.path.join(os.environ.get("BIN_DIR", ""), "tuneplay"))
        check_unplayable_file(driver)
        check_console_clean(driver)
    print("tuneplay in the browser: ok")


if __name__ == "__main__":
    main()
