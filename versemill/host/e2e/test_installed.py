"""versemill installed by cmake --install into a prefix chosen only then:
which word file it reads, the current folder's or the installed one, and
what its --help says of them."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vm_case import FROZEN_CLOCK, FROZEN_TIME, VersemillCase, fixture_bytes  # noqa: E402
from vm_pane import BIN_DIR, Pane  # noqa: E402


class InstalledWordFileTest(VersemillCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="versemill-prefix-")
        subprocess.run(["cmake", "--install", os.path.dirname(BIN_DIR), "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        cls.program = os.path.join(cls.prefix, "bin", "versemill")
        cls.installed = os.path.join(cls.prefix, "share", "versemill", "haiku.dat")
        with open(cls.installed, "rb") as f:
            cls.shipped = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_the_current_folder_comes_first_then_the_installed_one(self):
        own = fixture_bytes()
        self.assertNotEqual(own, self.shipped)
        away = self.installed + ".away"
        # (case, the current folder's file, installed file there, words read)
        cases = [
            ("current folder only", own, False, own),
            ("installed folder only", None, True, self.shipped),
            ("both: the current folder wins", own, True, own),
            ("neither: the message", None, False, None),
        ]
        for name, current, installed, words in cases:
            with self.subTest(name):
                if not installed:
                    os.rename(self.installed, away)
                try:
                    self.pane = Pane()
                    self.addCleanup(self.pane.close)
                    if current is not None:
                        self.pane.word_file(current)
                    self.pane.start(clock=FROZEN_CLOCK, program=self.program)
                    model = self.model(words)
                    self.assertShows(model.screen)
                    self.pane.keys("x")
                    model.key(ord("x"), FROZEN_TIME)
                    self.assertShows(model.screen)
                finally:
                    if not installed:
                        os.rename(away, self.installed)

    def test_help_names_the_folders_as_installed(self):
        help_text = subprocess.run([self.program, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        self.assertIn("haiku.dat found in:\n  the current folder\n  " +
                      os.path.join(self.prefix, "share", "versemill") + "\n", help_text)


if __name__ == "__main__":
    unittest.main()
