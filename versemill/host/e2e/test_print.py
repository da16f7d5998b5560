"""versemill --print end to end: the verses a script gets on standard output
against the ones the screen shows for the same frozen clock and keys, and
every way it can fail as one line on standard error."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))

from frozen_clock import frozen_clock_env  # noqa: E402
from vm_case import FIXTURE, FROZEN_CLOCK, FROZEN_TIME, VersemillCase  # noqa: E402
from vm_pane import VERSEMILL  # noqa: E402


def run_print(work, arguments, clock=None, stdout=subprocess.PIPE):
    """versemill with these arguments in the folder `work`, without a terminal
    (a session of its own, standard input empty)."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "TZ": "UTC"}
    if clock:
        env.update(frozen_clock_env(clock))
    return subprocess.run([VERSEMILL] + arguments, cwd=work, env=env, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, start_new_session=True,
                          timeout=30)


class PrintTest(VersemillCase):
    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="versemill-print-")
        self.addCleanup(shutil.rmtree, self.work, True)
        shutil.copy(FIXTURE, self.work)

    def test_three_verses_are_the_ones_the_screen_shows_for_three_keys(self):
        model = self.start_with_fixture()
        shown = []
        for key in ("x", "y", "z"):
            self.pane.keys(key)
            model.key(ord(key), FROZEN_TIME)
            self.assertShows(model.screen)
            rows = self.pane.text_rows()
            shown.append("".join(row[9:60].rstrip() + "\n" for row in rows[15:19]))
        self.assertTrue(shown[0].startswith("Pattern #3\n an owl "), shown[0])

        result = run_print(self.work, ["--print", "3"], clock=FROZEN_CLOCK)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("utf-8"), "\n".join(shown))
        self.assertEqual(result.stderr, b"")

    def test_one_verse_without_a_number(self):
        result = run_print(self.work, ["--print"], clock=FROZEN_CLOCK)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("utf-8"),
                         "Pattern #3\n an owl ☺♥⌂░█¢α§;\n w119 a w036 w075\n a w083 w107\n")

    def test_on_the_running_clock_the_verses_differ(self):
        result = run_print(self.work, ["--print", "4"])
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode("utf-8")
        self.assertTrue(text.endswith("\n") and not text.endswith("\n\n"), text)
        verses = text[:-1].split("\n\n")
        self.assertEqual(len(verses), 4, verses)
        for verse in verses:
            self.assertRegex(verse, r"^Pattern #[1-4](\n [^\n]*){3}$")
        self.assertGreater(len(set(verses)), 1, verses)

    def test_each_failure_is_one_line_and_a_failing_status(self):
        empty = tempfile.mkdtemp(prefix="versemill-print-empty-")
        self.addCleanup(shutil.rmtree, empty, True)
        cases = [
            ("no word file", empty, ["--print", "2"], None, 1, "haiku.dat"),
            ("zero verses", self.work, ["--print", "0"], None, 2, "from 1 to 10000"),
            ("not a number", self.work, ["--print", "three"], None, 2, "from 1 to 10000"),
            ("too many", self.work, ["--print", "10001"], None, 2, "from 1 to 10000"),
            ("two numbers", self.work, ["--print", "2", "3"], None, 2, "from 1 to 10000"),
            ("standard output full", self.work, ["--print", "2"], "/dev/full", 1,
             "No space left on device"),
            ("standard output closed", self.work, ["--print", "2"], "closed", 1,
             "Bad file descriptor"),
        ]
        for what, work, arguments, output, status, words in cases:
            with self.subTest(what):
                if output == "/dev/full":
                    with open("/dev/full", "wb") as full:
                        result = run_print(work, arguments, stdout=full)
                elif output == "closed":
                    result = run_closed(work, arguments)
                else:
                    result = run_print(work, arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                if output is None:
                    self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("versemill: "), lines)
                self.assertIn(words, lines[0])


def run_closed(work, arguments):
    """versemill with its standard output closed, through the shell."""
    command = " ".join([VERSEMILL] + arguments) + " >&-"
    return subprocess.run(["dash", "-c", command], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30,
                          env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})


if __name__ == "__main__":
    unittest.main()
