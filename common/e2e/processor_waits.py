"""How long a process was kept from a processor while it ran: the kernel's
run-queue delay of each of its threads (/proc/PID/task/TID/schedstat),
sampled every 5 ms. A test that times a program on a busy machine takes
this off what it measured: the time the program spent runnable but not
running is the machine's, not the program's."""

import os
import threading
import time


class ProcessorWaits(threading.Thread):
    """While it runs: `longest`, the longest wait of a thread between two
    samples, in seconds, and `when` it ended, in seconds from the start;
    `main`, all the waits of its main thread, in seconds (the waits of
    threads that run side by side overlap, and are not added up)."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.longest, self.when, self.main = pid, 0.0, 0.0, 0.0
        self.done, self.sampled = threading.Event(), threading.Event()

    def start(self):
        """Starts sampling; returns once the first sample is taken."""
        super().start()
        self.sampled.wait()

    def run(self):
        try:
            self.sample()
        finally:
            self.sampled.set()

    def sample(self):
        start, last = time.monotonic(), {}
        while not self.done.is_set():
            try:
                tasks = os.listdir("/proc/%d/task" % self.pid)
            except OSError:
                return
            for task in tasks:
                try:
                    with open("/proc/%d/task/%s/schedstat" % (self.pid, task)) as f:
                        delay = int(f.read().split()[1]) / 1e9
                except (OSError, IndexError, ValueError):
                    continue
                if task in last:
                    if delay - last[task] > self.longest:
                        self.longest, self.when = delay - last[task], time.monotonic() - start
                    if task == str(self.pid):
                        self.main += delay - last[task]
                last[task] = delay
            self.sampled.set()
            time.sleep(0.005)

    def stop(self):
        self.done.set()
        self.join()
        return self
