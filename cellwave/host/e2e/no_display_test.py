"""cellwave with neither a display nor a terminal (a new session without a
controlling terminal, stdin and stdout not terminals): one line on stderr
saying what is missing, nothing on stdout, exit code 1, at once."""

import os
import subprocess
import sys

# The helpers the end-to-end tests share live in testing/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))

from cellwave_e2e import PROGRAM, check, environment  # noqa: E402
from checklist import finished  # noqa: E402

NO_TERMINAL = "no terminal (/dev/tty: No such device or address)"


def run(env):
    result = finished([PROGRAM], 10, "cellwave", env=env, stdin=subprocess.DEVNULL,
                      capture_output=True, text=True, start_new_session=True)
    check(result.returncode == 1, "exit code %d" % result.returncode)
    check(result.stdout == "", "stdout: %r" % result.stdout)
    lines = result.stderr.splitlines()
    check(len(lines) == 1 and result.stderr.endswith("\n"), "stderr: %r" % result.stderr)
    return lines[0]


def main():
    line = run(environment())
    expected = "cellwave: no graphical display (DISPLAY is not set) and " + NO_TERMINAL
    check(line == expected, "stderr line %r" % line)
    print(line)

    # A display that cannot be opened: SDL's reason stands in its place.
    line = run(environment(DISPLAY=":99999"))
    check(line.startswith("cellwave: no graphical display (SDL: ") and
          line.endswith(") and " + NO_TERMINAL), "stderr line %r" % line)
    print(line)
    print("PASS")


if __name__ == "__main__":
    main()
