"""A test script's checks, each printed as it is made ("ok" or "FAIL"), and
the script's exit status from them."""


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
