"""As many spinning processes as there are cores, while it lives: the load
under which a timing test must still hold. They spin at the lowest priority
(nice 19), as another user's batch work would: every core is busy, and the
program under test is preempted and woken late, but not starved for tens of
milliseconds as a crowd of processes of its own priority would starve it."""

import os
import subprocess
import sys


class BusyCores:
    def __enter__(self):
        self.spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                          preexec_fn=lambda: os.nice(19))
                         for _ in range(os.cpu_count() or 1)]
        return self

    def __exit__(self, *exc):
        for spinner in self.spinners:
            spinner.kill()
            spinner.wait()
