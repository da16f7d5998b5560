"""A test script's checks: either each printed as it is made ("ok" or
"FAIL") with the script's exit status from them all (Checklist), or the
first failure ending the script (check, fail, and finished for a command
that must end in time)."""

import subprocess
import sys


def fail(message):
    """Ends the test script at once, saying why."""
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def finished(command, timeout, what, **options):
    """subprocess.run of a command that must end in time; if it does not, it
    is killed and the script ends with one line that says so."""
    try:
        return subprocess.run(command, timeout=timeout, **options)
    except subprocess.TimeoutExpired:
        fail(f"waited {timeout:g} s for {what} to end, in vain")


class Checklist:
    def __init__(self):
        self.failures = []

    def __call__(self, condition, what):
        """Records one check; the condition."""
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            self.failures.append(what)
        return condition

    def exit_status(self):
        print(f"{len(self.failures)} failed" if self.failures else "all passed")
        return 1 if self.failures else 0
