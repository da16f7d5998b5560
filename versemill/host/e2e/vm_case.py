"""The base of versemill's end-to-end tests: a fresh pane per test, and
assertions that compare the pane with the independent model."""

import os
import unittest

import vm_model
from vm_pane import FIXTURE, SOURCE_DIR, VERSEMILL, Pane, screen_differences

# faketime's clock stands still at this moment (TZ=UTC in the pane), so every
# verse is the one this time of day seeds: pattern 3, entries 3, 38, 97 /
# 119, 3, 36, 75 / 3, 83, 107.
FROZEN_CLOCK = "2026-12-22 12:34:56.78"
FROZEN_TIME = (12, 34, 56, 78)


def fixture_bytes():
    with open(FIXTURE, "rb") as f:
        return f.read()


class VersemillCase(unittest.TestCase):
    def setUp(self):
        if not os.access(VERSEMILL, os.X_OK):
            self.fail(f"no versemill at {VERSEMILL} (BIN_DIR)")
        self.pane = Pane()
        self.addCleanup(self.pane.close)

    def model(self, word_file=None):
        return vm_model.Versemill(SOURCE_DIR, word_file)

    def start_with_fixture(self, **options):
        self.pane.word_file()
        options.setdefault("clock", FROZEN_CLOCK)
        self.pane.start(**options)
        model = self.model(fixture_bytes())
        self.assertShows(model.screen, self.mode_of(options))
        return model

    @staticmethod
    def mode_of(options):
        if options.get("colorterm", "truecolor") == "truecolor":
            return "truecolour"
        return "ansi8" if options.get("term") == "screen" else "ansi16"

    def assertShows(self, screen, mode="truecolour", timeout=10, cursor=None):
        """Waits until the pane shows exactly this model screen, cursor included."""
        problems = []

        def matches():
            nonlocal problems
            problems = screen_differences(self.pane.capture(), self.pane.cursor(), screen, mode,
                                          cursor)
            return not problems

        try:
            self.pane.wait_until(matches, timeout)
        except AssertionError as error:
            self.fail(f"{error}\nfirst differences:\n" + "\n".join(problems))

    def assertTerminalRestored(self):
        self.assertEqual(self.pane.file("stty.after"), self.pane.file("stty.before"),
                         "terminal modes after the run differ from before it")
        self.assertTrue(self.pane.cursor_visible(), "the cursor is left hidden")
