#!/usr/bin/env python3
"""The shipped program played through a real sound server (a PulseAudio null
sink this test starts, recorded with parec) with the timer's phase fixed as
`tunesmith wav` fixes it, against the WAV the song tool renders of it: the
same sound. What a busy machine may do to it is told apart by its shape and
named, never counted as a difference: the player held up for more than
50 ms leaves that time out (a tone held longer, everything after it moved by
at least 2400 samples), and each stretch between such leave-outs is compared
on its own; more than three of them make the run fail as too disturbed to
judge. A server that ran dry (runs of exact zeros in the recording: sound
lost on the server's side) leaves nothing to compare: that recording is
set aside and the song played again, three times at most. In both sounds
the song's first half-cycle swings to the steady level, within 10 % (no
thump at the start).

  live_against_render_test.py --analyze <tp_sound_analyze>
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))
import pulse_capture  # noqa: E402
import recorded_sound  # noqa: E402
import server_standins  # noqa: E402
from checklist import Checklist  # noqa: E402

# The first tick one whole tick period after the start: where the render
# puts it.
FIRST_TICK_NS = "54925401"


# The player leaves out time only when it is more than 50 ms behind.
LEFT_OUT_SAMPLES = 2400
# After a tone held longer, the DC blocker's state differs for a while.
SETTLE_SAMPLES = 7200


def best_lag(live, render, guess, begin, end):
    """The whole-sample shift of live against render (near guess) that leaves
    the least difference over render[begin:end]."""
    def error(lag):
        return sum((live[n + lag] - render[n]) ** 2 for n in range(begin, end)
                   if 0 <= n + lag < len(live))
    return min(range(guess - 3, guess + 4), key=error)


def stretches(live_onsets, render_onsets, lag):
    """Splits the song where the player left time out: the first tone of
    each stretch and its shift; and the tone and shift of a move that no
    leave-out explains, if any."""
    starts = [(0, 0.0)]
    for i in range(1, len(render_onsets)):
        shift = live_onsets[i] - lag - render_onsets[i]
        step = shift - starts[-1][1]
        if abs(step) < 1:
            continue
        # The first tone holds the calibration: it is the render's whatever
        # the machine did.
        if i == 1 or step < LEFT_OUT_SAMPLES:
            return starts, (i, step)
        starts.append((i, shift))
    return starts, None


def wait_for_recording(path, seconds):
    """Until parec has written the first `seconds` of the recording (it may
    lag on a busy machine), or for at most 10 s."""
    deadline = time.monotonic() + 10
    while os.path.getsize(path) < seconds * 96000 and time.monotonic() < deadline:
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--analyze", required=True)
    args = parser.parse_args()
    if not pulse_capture.have_tools():
        print(pulse_capture.MISSING_TOOLS)
        return 1
    bin_dir = os.environ.get("BIN_DIR", "")
    program = os.path.join(bin_dir, "tuneplay")
    check = Checklist()
    work = tempfile.mkdtemp(prefix="tp_live_render_")
    wav = os.path.join(work, "song.wav")
    raw = os.path.join(work, "song.raw")
    subprocess.run([os.path.join(bin_dir, "tunesmith"), "wav", program, wav], check=True)
    slow = os.path.join(work, "slow-server")
    with pulse_capture.PulseServer() as server, \
            server_standins.SlowServer(slow, server.socket, 0.4):
        for attempt in range(3):
            recording = time.monotonic()
            server.record(raw)
            env = dict(server.env, TUNEPLAY_FIRST_TICK_NS=FIRST_TICK_NS,
                       PULSE_SERVER="unix:" + slow)
            with open(os.devnull) as devnull:
                run = subprocess.run([program], env=env, stdin=devnull, capture_output=True,
                                     timeout=60)
            wait_for_recording(raw, time.monotonic() - recording - 0.6)
            server.stop_recording()
            live = recorded_sound.read_raw(raw)
            dry = recorded_sound.dropouts(live)
            if not dry:
                break
            print("the server ran dry (%s): played again" % ", ".join(
                "%d samples at %.3f s" % (length, start / 48000) for start, length in dry))
    check(not dry, "a recording without the server running dry")
    check(run.returncode == 0 and not run.stderr.strip(),
          "tuneplay: exit code %d, said %r" % (run.returncode, run.stderr))
    render = recorded_sound.read_wav(wav)
    start_render = recorded_sound.first_loud(render)
    start_live = recorded_sound.first_loud(live)
    if check(start_live is not None, "the song was recorded"):
        lag = best_lag(live, render, start_live - start_render, start_render,
                       start_render + 96000)
        print("aligned at %d samples" % lag)
        # Each tone's onset, measured in each sound on its own.
        render_onsets, said = recorded_sound.onsets(
            args.analyze, ["--wav", wav, "--song", program, "--ends-at-song-end"])
        live_onsets, said_live = recorded_sound.onsets(
            args.analyze, ["--raw", raw, "--song", program, "--calibration-ms", "50", "115",
                           "--max-onset-error-samples", "1e9", "--max-interval-error-samples",
                           "1e9", "--max-length-error-samples", "1e9",
                           "--max-silence-error-samples", "1e9"])
        for name, text in (("rendered", said), ("live", said_live)):
            swing = re.search(r"^first half-cycle: ([0-9.]+) of the steady level", text, re.M)
            check(swing is not None and abs(float(swing.group(1)) - 1) <= 0.10,
                  "the %s song's first half-cycle within 10 %% of the steady level (%s)"
                  % (name, swing.group(1) if swing else "not measured"))
        if not check(len(render_onsets) == 478 and len(live_onsets) == 478,
                     "478 tones measured in each (%d rendered, %d live)"
                     % (len(render_onsets), len(live_onsets))):
            print(said + said_live)
        else:
            starts, moved = stretches(live_onsets, render_onsets, lag)
            for first, shift in starts[1:]:
                print("from tone %d on, moved %+.1f samples: the player left time out"
                      % (first, shift))
            check(moved is None, "every onset within a sample of the render's%s" % (
                "" if moved is None else ": tone %d moved %+.3f samples" % moved))
            check(len(starts) <= 4, "at most three leave-outs (%d)" % (len(starts) - 1))
            worst, error, energy = 0, 0, 0
            ends = [first for first, _ in starts[1:]] + [len(render_onsets)]
            for (first, shift), end in zip(starts, ends):
                begin = 0 if first == 0 else int(render_onsets[first]) + SETTLE_SAMPLES
                # A stretch ends before the tone that was held longer.
                stop = len(render) if end == len(render_onsets) else int(render_onsets[end - 1])
                offset = lag + round(shift)
                for n in range(begin, stop):
                    at = n + offset
                    d = (live[at] if 0 <= at < len(live) else 0) - render[n]
                    worst = max(worst, abs(d))
                    error += d * d
                    energy += render[n] * render[n]
            residual_db = 10 * math.log10(max(1e-30, error) / energy)
            check(worst <= 2, "every sample within 2 LSB of the render's (at most %d)" % worst)
            check(residual_db < -80, "the residual below -80 dB (%.1f dB)" % residual_db)
    if check.failures:
        print("sounds kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
