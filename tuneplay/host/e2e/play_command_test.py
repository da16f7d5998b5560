#!/usr/bin/env python3
"""`tunesmith play` against the built program: the shipped song's source
and the shipped program itself played at once through the live player show
the same screen and end with the same exit code on a key as the built
tuneplay in the same pane; and the source played through a real sound
server (a PulseAudio null sink, recorded with parec) gives every tone and
onset of the built program's song, measured as tuneplay's own sound is (on
the samples as they left the program, the recording for every note in
order), and its exit code 0 at the end of the song."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

import pulse_capture  # noqa: E402
from capture_test import played, tried  # noqa: E402
from tuneplay_e2e import TUNEPLAY, TUNESMITH, Pane, check  # noqa: E402  (common/e2e after it)
from job_shell import wait_until  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                      "new_year.tune")


def screen_and_key_code(command, key):
    """What the pane shows once the title is up, and the exit code after
    the key; the terminal's mode is checked to be restored."""
    pane = Pane(command)
    try:
        # The pane has no sound device: the line that says so comes last.
        def complete():
            text = "".join((row + " " * 80)[:80] for row in pane.screen())
            return "Happy New Year!" in text and "); playing silently" in text

        check(wait_until(complete, 5.0, 0.05), f"{command}: the title and the no-audio line appear")
        rows = pane.screen()
        pane.tmux("send-keys", key)
        code, before, after = pane.result()
        check(before is not None and before == after, f"{command}: terminal mode restored")
        return rows, code
    finally:
        pane.close()


def test_same_screen_and_exit_codes():
    for key in ("a", "Escape"):
        built_rows, built_code = screen_and_key_code(TUNEPLAY, key)
        for command in ([TUNESMITH, "play", SOURCE], [TUNESMITH, "play", TUNEPLAY]):
            rows, code = screen_and_key_code(command, key)
            what = "play " + os.path.basename(command[2])
            check(rows == built_rows, f"{what}: the screen is tuneplay's" +
                  ("" if rows == built_rows else f":\n{rows}\nvs\n{built_rows}"))
            check(code == built_code, f"{what}, key {key}: exit code {code}, tuneplay's {built_code}")


def test_unreadable_input_is_one_line():
    run = subprocess.run([TUNESMITH, "play", "/nonexistent/song.tune"], capture_output=True,
                         stdin=subprocess.DEVNULL, timeout=10)
    lines = run.stderr.decode().splitlines()
    check(run.returncode == 1 and len(lines) == 1 and lines[0].startswith("/nonexistent/song.tune"),
          f"a missing source: exit code {run.returncode}, stderr {lines}")


def test_sound_through_a_server(analyze):
    """True when the timing could be measured: False when the machine held
    the player from a processor longer than it leaves out in every try."""
    if not pulse_capture.have_tools():
        check(False, pulse_capture.MISSING_TOOLS)
        return True
    work = tempfile.mkdtemp(prefix="tp_play_e2e_")
    unmeasured = []
    with pulse_capture.PulseServer() as server:
        def play_once():
            # The limits of tuneplay's own capture (capture_test.py), on the
            # samples as they left the program, against the notes of the
            # built program; the recording for every note in order.
            found, run, waits = played(
                server, analyze, work, "tunesmith play", [TUNESMITH, "play", SOURCE],
                ["--calibration-ms", "50", "115",
                 "--unit-range-percent", "0.05", "--max-pitch-error-percent", "0.01",
                 "--max-onset-error-samples", "4.8",
                 "--max-length-error-samples", "4.8", "--max-interval-error-samples", "4.8",
                 "--max-silence-error-samples", "4.8",
                 "--max-total-error-percent", "0.05"], ["--song", TUNEPLAY])
            stderr = run.stderr.decode(errors="replace")
            if run.returncode != 0:
                found.append(f"tunesmith play to the song's end: exit code {run.returncode}, "
                             "tuneplay's 0")
            if stderr.strip():
                found.append(f"something on standard error: {stderr.strip()!r}")
            return found, waits
        failures = tried("tunesmith play", play_once, unmeasured)
    for failure in failures:
        check(False, failure)
    if failures:
        print("the sound kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    check(not failures, "the sound played has the built program's tones and onsets")
    return not unmeasured


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--analyze", required=True)
    args = parser.parse_args()
    print("-- test_same_screen_and_exit_codes", flush=True)
    test_same_screen_and_exit_codes()
    print("-- test_unreadable_input_is_one_line", flush=True)
    test_unreadable_input_is_one_line()
    print("-- test_sound_through_a_server", flush=True)
    measured = test_sound_through_a_server(args.analyze)
    status = check.exit_status()
    if status == 0 and not measured:
        print("SKIP: the player was held from a processor in every run: this machine is too "
              "busy to measure the timing on")
        return 77  # what ctest is told to count as skipped
    return status


if __name__ == "__main__":
    sys.exit(main())
