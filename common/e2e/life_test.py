"""A test that is killed leaves nothing behind. For each kind of helper a
test starts (a tmux server with a shell, a program in a pane, a program
run directly, Xvfb, a sound server with its recorder, spinners, a
browser), a small test under test_life.py starts it and is killed with
SIGKILL, once after the helper is up and once at a random moment of its
start; within 2 s no process known by the test's folder (in its
environment or on its command line) is left, nor the folder. Then the
ways-out table, under a real ctest whose timeout ends it in the middle:
nothing left within 2 s."""

import os
import random
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from checklist import Checklist  # noqa: E402
from job_shell import wait_for  # noqa: E402
from programs import BIN_DIR  # noqa: E402
from test_life import command_line, marked  # noqa: E402

LIFE = os.path.join(HERE, "test_life.py")
PATHS = [HERE, os.path.join(SOURCE_DIR, "tuneplay", "testing"),
         os.path.join(SOURCE_DIR, "web", "tests")]

# What each kind of test starts, as Python run in the killed test; it
# writes "up" into its TMPDIR once the helper is there, then waits.
UP = "open(os.path.join(os.environ['TMPDIR'], 'up'), 'w').close(); time.sleep(60)"
KINDS = {
    "tmux server": "from tmux_server import TmuxServer\n"
                   "s = TmuxServer('dash -i')\n" + UP,
    "program in a pane": "from job_shell import JobShell\nfrom programs import CELLWAVE\n"
                         "s = JobShell()\ns.start(CELLWAVE.command())\n" + UP,
    "program run directly": "import subprocess\nfrom programs import BIN_DIR\n"
                            "p = subprocess.Popen([os.path.join(BIN_DIR, 'tuneplay')],"
                            " stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,"
                            " env=dict(os.environ, SDL_AUDIODRIVER='none-such'))\n"
                            "time.sleep(0.3)\n" + UP,
    "Xvfb": "from xvfb_screen import xvfb\nwith xvfb():\n    " + UP,
    "sound server": "import pulse_capture\ns = pulse_capture.PulseServer()\ns.start()\n"
                    "s.record(os.path.join(os.environ['TMPDIR'], 'r.raw'))\n" + UP,
    "spinners": "from busy_cores import BusyCores\nwith BusyCores():\n    " + UP,
    "browser": "from browser import chromium\nwith chromium() as driver:\n"
               "    driver.get('about:blank')\n    " + UP,
}
# Debian's own Python has selenium (see web/CMakeLists.txt).
BROWSER_PYTHON = "/usr/bin/python3"

check = Checklist()


def belongs(root):
    """The processes of the tests under root."""
    return marked(lambda path: path.startswith(root + os.sep))


def left(root, seconds=2.0):
    """What is still there of the tests under root after up to `seconds`:
    processes (their command lines) and folders."""
    deadline = time.monotonic() + seconds
    while True:
        pids = belongs(root)
        folders = os.listdir(root)
        if (not pids and not folders) or time.monotonic() > deadline:
            return [command_line(p) for p in pids] + ["folder " + f for f in folders]
        time.sleep(0.05)


def have_browser():
    return subprocess.run([BROWSER_PYTHON, "-c", "import selenium"],
                          capture_output=True).returncode == 0 and \
        subprocess.run(["sh", "-c", "command -v chromium && command -v chromedriver"],
                       capture_output=True).returncode == 0


def killed(kind, code, when):
    """Starts the kind's test under test_life.py, kills it with SIGKILL
    (when: "up" once the helper is there, else a random moment of its
    start) and checks that nothing is left."""
    root = tempfile.mkdtemp(prefix="k-")  # short: sockets go below it
    python = BROWSER_PYTHON if kind == "browser" else sys.executable
    env = dict(os.environ, E2E_RUN_ROOT=root,
               PYTHONPATH=":".join(PATHS + [os.environ.get("PYTHONPATH", "")]))
    test = subprocess.Popen([sys.executable, "-B", LIFE, python, "-B", "-c",
                             "import os, time\n" + code], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if when == "up":
        def up():
            return any(os.path.exists(os.path.join(root, f, "up")) for f in os.listdir(root))
        wait_for(up, 30, f"the {kind} to start under test_life.py")
        running = belongs(root)
        check(len(running) >= 2, f"{kind}: the test and its helper run, marked "
              f"({len(running)} processes)")
        time.sleep(random.uniform(0, 0.5))
    else:
        time.sleep(random.uniform(0, 1.5))
    test.send_signal(signal.SIGKILL)
    test.wait()
    killed_at = time.monotonic()
    remaining = left(root)
    check(not remaining, f"{kind}, killed {'once up' if when == 'up' else 'at a random moment'}: "
          f"nothing left after {time.monotonic() - killed_at:.2f} s {remaining[:4]}")
    shutil.rmtree(root, ignore_errors=True)


def ways_out_under_ctest_timeout():
    """The ways-out table as ctest runs it, with a timeout that ends it in
    the middle of its cases."""
    work = tempfile.mkdtemp(prefix="ctest-timeout-")
    root = os.path.join(work, "root")
    os.mkdir(root)
    seconds = random.randint(2, 4)
    environment = ";".join(f"{k}={v}" for k, v in {
        "BIN_DIR": BIN_DIR, "SOURCE_DIR": SOURCE_DIR, "E2E_RUN_ROOT": root}.items())
    with open(os.path.join(work, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.20)\nproject(killed NONE)\nenable_testing()\n"
                f"add_test(NAME ways_out COMMAND {shlex.quote(sys.executable)} -B {LIFE}"
                f" {shlex.quote(sys.executable)} -B {os.path.join(HERE, 'ways_out_test.py')})\n"
                f"set_tests_properties(ways_out PROPERTIES TIMEOUT {seconds}"
                f" ENVIRONMENT \"{environment}\")\n")
    build = os.path.join(work, "build")
    subprocess.run(["cmake", "-S", work, "-B", build], capture_output=True, check=True)
    run = subprocess.run(["ctest", "--test-dir", build], capture_output=True, text=True)
    ended_at = time.monotonic()
    remaining = left(root)
    check("Timeout" in run.stdout, f"ctest ended the ways-out table by its timeout of {seconds} s")
    check(not remaining, f"ways-out table, ended by ctest's timeout: nothing left after "
          f"{time.monotonic() - ended_at:.2f} s {remaining[:4]}")
    shutil.rmtree(work, ignore_errors=True)


def main():
    for kind, code in KINDS.items():
        if kind == "browser" and not have_browser():
            print("skip browser: no chromium, chromedriver or selenium here")
            continue
        for when in ("up", "random"):
            killed(kind, code, when)
    ways_out_under_ctest_timeout()
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())
