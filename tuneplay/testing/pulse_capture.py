"""A private PulseAudio server with a null sink, and a parec recording of it.

Used by the end-to-end test and the accuracy benchmark: the sound a program
plays through SDL2 audio ends in the sink "rec" (48 kHz mono 16-bit, so
nothing is resampled), whose monitor parec records to a raw file. Works as
root too: the server runs in per-user mode with its runtime, home and socket
in a temporary folder, no D-Bus and no shared memory.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common",
                                "e2e"))
from checklist import fail  # noqa: E402

CONFIG = """\
load-module module-null-sink sink_name=rec format=s16le rate=48000 channels=1 sink_properties=device.description=rec
load-module module-native-protocol-unix auth-anonymous=1 socket={socket}
set-default-sink rec
"""


class PulseServer:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tp_pulse_")
        self.socket = os.path.join(self.dir, "native")
        for sub in ("run", "home"):
            os.makedirs(os.path.join(self.dir, sub))
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(self.dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "run"),
            "PULSE_RUNTIME_PATH": os.path.join(self.dir, "run"),
            "PULSE_SERVER": "unix:" + self.socket,
            "SDL_AUDIODRIVER": "pulseaudio",
        })
        self.env.pop("DISPLAY", None)
        self.process = None
        self.recorder = None

    def start(self, timeout=15):
        config = os.path.join(self.dir, "default.pa")
        with open(config, "w") as f:
            f.write(CONFIG.format(socket=self.socket))
        self.log = open(os.path.join(self.dir, "pulseaudio.log"), "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--system=false", "--disable-shm=yes", "-F", config,
             "--log-target=stderr"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.fail_at_start("pulseaudio ended at start")
            probe = subprocess.run(["pactl", "info"], env=self.env, capture_output=True, text=True)
            if probe.returncode == 0 and "rec" in probe.stdout:
                return
            time.sleep(0.2)
        self.fail_at_start(f"waited {timeout:g} s for pulseaudio to come up, in vain")

    def fail_at_start(self, why):
        last = self.log_text().strip().splitlines()[-1:]
        self.stop()
        fail(why + ("; its log ends: " + last[0] if last else ""))

    def log_text(self):
        try:
            with open(os.path.join(self.dir, "pulseaudio.log")) as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def record(self, path, latency_ms=20):
        """Starts recording the sink to a raw s16le mono 48 kHz file. The
        recorder's latency is the sink's too while nothing asks for less."""
        self.recording = open(path, "wb")
        self.recorder = subprocess.Popen(
            ["parec", "-d", "rec.monitor", "--format=s16le", "--rate=48000", "--channels=1",
             "--latency-msec=%d" % latency_ms],
            env=self.env, stdout=self.recording, stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL)
        time.sleep(0.5)  # let the recording run before the sound starts

    def stop_recording(self):
        if self.recorder is not None:
            time.sleep(0.5)  # the end of the sound through the server
            self.recorder.send_signal(signal.SIGINT)
            try:
                self.recorder.wait(5)
            except subprocess.TimeoutExpired:
                self.recorder.kill()
                self.recorder.wait()
            self.recorder = None
            self.recording.close()

    def stop(self):
        self.stop_recording()
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
            self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()


# What a test says when have_tools() is false.
MISSING_TOOLS = "pulseaudio, pactl and parec are needed (packages pulseaudio, pulseaudio-utils)"


def have_tools():
    return all(shutil.which(t) for t in ("pulseaudio", "pactl", "parec"))
