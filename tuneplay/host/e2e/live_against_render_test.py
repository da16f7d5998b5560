#!/usr/bin/env python3
"""The shipped program played through a real sound server (a PulseAudio null
sink this test starts, recorded with parec) with the timer's phase fixed as
`tunesmith wav` fixes it, against the WAV the song tool renders of it: the
same sound. The program reaches the server through a stand-in that passes
each connection on only after 0.4 s, as a sleeping server wakes: the wait
for the device is left out of the song, not cut from its first tone (nor
added to it). After aligning the two by a whole number of samples, every one
of the 478 tones starts within a sample of the render's, the samples agree
within 2 LSB (the server's and the tool's 16-bit rounding), and what is left
of the difference lies below -80 dB of the sound.

  live_against_render_test.py --analyze <tp_sound_analyze>
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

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


def best_lag(live, render, guess):
    """The whole-sample shift of live against render (near guess) that leaves
    the least difference."""
    def error(lag):
        return sum((live[n + lag] - render[n]) ** 2 for n in range(len(render))
                   if 0 <= n + lag < len(live))
    return min(range(guess - 3, guess + 4), key=error)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--analyze", required=True)
    args = parser.parse_args()
    if not pulse_capture.have_tools():
        print("pulseaudio, pactl and parec are needed (packages pulseaudio, pulseaudio-utils)")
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
        server.record(raw)
        env = dict(server.env, TUNEPLAY_FIRST_TICK_NS=FIRST_TICK_NS, PULSE_SERVER="unix:" + slow)
        with open(os.devnull) as devnull:
            run = subprocess.run([program], env=env, stdin=devnull, capture_output=True,
                                 timeout=60)
        server.stop_recording()
    check(run.returncode == 0 and not run.stderr.strip(),
          "tuneplay: exit code %d, said %r" % (run.returncode, run.stderr))
    render = recorded_sound.read_wav(wav)
    live = recorded_sound.read_raw(raw)
    start_render = recorded_sound.first_loud(render)
    start_live = recorded_sound.first_loud(live)
    if check(start_live is not None, "the song was recorded"):
        lag = best_lag(live, render, start_live - start_render)
        diffs = [live[n + lag] - render[n] if 0 <= n + lag < len(live) else -render[n]
                 for n in range(len(render))]
        worst = max(abs(d) for d in diffs)
        residual_db = 10 * math.log10(max(1e-30, sum(d * d for d in diffs)) /
                                      sum(v * v for v in render))
        print("aligned at %d samples" % lag)
        check(worst <= 2, "every sample within 2 LSB of the render's (at most %d)" % worst)
        check(residual_db < -80, "the residual below -80 dB (%.1f dB)" % residual_db)

        # Each tone's onset, measured in each sound on its own.
        render_onsets, said = recorded_sound.onsets(
            args.analyze, ["--wav", wav, "--song", program, "--ends-at-song-end"])
        live_onsets, said_live = recorded_sound.onsets(
            args.analyze, ["--raw", raw, "--song", program, "--calibration-ms", "50", "115"])
        if not check(len(render_onsets) == 478 and len(live_onsets) == 478,
                     "478 tones measured in each (%d rendered, %d live)"
                     % (len(render_onsets), len(live_onsets))):
            print(said + said_live)
        else:
            apart = max(abs(a - lag - b) for a, b in zip(live_onsets, render_onsets))
            check(apart < 1, "every onset within a sample of the render's (at most %.4f)" % apart)
    if check.failures:
        print("sounds kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
