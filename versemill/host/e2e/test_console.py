"""versemill's terminal end to end: colours, glyphs and keys as a person
sees and types them, and the terminal given back on every way out, in an
80 x 25 tmux pane (or one too small, or none at all)."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vm_case import FROZEN_CLOCK, FROZEN_TIME, VersemillCase, fixture_bytes  # noqa: E402
from vm_pane import VERSEMILL, Pane  # noqa: E402


class ColourAndGlyphTest(VersemillCase):
    def test_vga_colours_in_24_bit_where_colorterm_says_so(self):
        model = self.start_with_fixture(colorterm="truecolor")
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen, "truecolour")
        cell = self.pane.capture()[1][10]  # row 2, column 11: the title
        self.assertEqual((cell.fg, cell.bg), (("rgb", 0x000000), ("rgb", 0xAAAAAA)))

    def test_16_colours_where_terminfo_has_them(self):
        model = self.start_with_fixture(colorterm=None, term="tmux-256color")
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen, "ansi16")
        cell = self.pane.capture()[0][0]
        self.assertEqual((cell.fg, cell.bg), (("ansi", 7), ("ansi", 0)))

    def test_8_colours_on_an_8_colour_terminal(self):
        model = self.start_with_fixture(colorterm=None, term="screen")
        self.assertShows(model.screen, "ansi8")

    def test_ascii_stand_ins_where_the_locale_is_not_utf8(self):
        self.start_with_fixture(locale="C")
        self.pane.keys("x")
        self.pane.wait_until(lambda: self.pane.text_rows()[16][9:28].rstrip() == " an owl o*^##caS;",
                             what="the verse with ASCII stand-ins")


class BellTest(VersemillCase):
    def test_code_7_in_a_verse_rings_the_terminal_bell(self):
        # Every entry holds a BEL: every verse line sounds it.
        self.pane.word_file(b"\r\n".join([b"\x07b"] * 124))
        self.pane.start(clock=FROZEN_CLOCK, wait=False)
        self.pane.pipe_output("terminal.out")
        self.pane.go()
        model = self.model(b"\r\n".join([b"\x07b"] * 124))
        self.assertShows(model.screen)
        self.assertNotIn(b"\x07", self.pane.file("terminal.out") or b"")
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        self.pane.wait_until(lambda: b"\x07" in (self.pane.file("terminal.out") or b""),
                             what="the bell")


class KeyTest(VersemillCase):
    def test_a_lone_esc_counts_at_once(self):
        model = self.start_with_fixture()
        model.key(27, FROZEN_TIME)
        sent = time.monotonic()
        self.pane.keys("Escape")
        self.assertShows(model.screen, timeout=5)
        # A terminal's sequences come in one write; waiting a second for more
        # would make Esc feel dead.
        self.assertLess(time.monotonic() - sent, 1.0)

    def test_keys_come_from_the_terminal_not_from_standard_input(self):
        model = self.start_with_fixture(stdin="/dev/null")
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)

    def test_typed_ahead_keys_are_kept(self):
        # Keys typed while the program starts are in the keyboard buffer.
        self.pane.word_file()
        self.pane.start(clock=FROZEN_CLOCK, wait=False)
        self.pane.keys("x")
        self.pane.go()
        model = self.model(fixture_bytes())
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)


class WayOutTest(VersemillCase):
    def test_sigterm_gives_the_terminal_back_and_leaves_the_screen(self):
        model = self.start_with_fixture()
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        os.kill(self.pane.pid(), signal.SIGTERM)
        self.assertEqual(self.pane.wait_status(), 128 + signal.SIGTERM)
        self.assertShows(model.screen)
        self.assertTerminalRestored()

    def test_sighup_and_sigquit_give_the_terminal_back(self):
        for sig in (signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                pane = Pane()
                self.addCleanup(pane.close)
                self.pane = pane
                self.start_with_fixture()
                os.kill(pane.pid(), sig)
                self.assertEqual(pane.wait_status(), 128 + sig)
                self.assertTerminalRestored()

    def test_a_crash_gives_the_terminal_back(self):
        model = self.start_with_fixture()
        os.kill(self.pane.pid(), signal.SIGSEGV)
        self.assertEqual(self.pane.wait_status(), 128 + signal.SIGSEGV)
        self.assertShows(model.screen)
        self.assertTerminalRestored()

    def test_a_stop_from_outside_gives_the_terminal_back_until_continued(self):
        # Only a job of a job-control shell can be stopped (the kernel drops
        # stop signals to an orphaned process group).
        model = self.start_with_fixture(job_control=True)
        shell = self.pane.shell
        os.kill(self.pane.pid(), signal.SIGTSTP)
        self.assertTrue(shell.stopped(), "not stopped")
        self.assertEqual(shell.write_modes("stty.stopped"), self.pane.file("stty.before"),
                         "raw modes left on the terminal while stopped")
        shell.line("fg")
        self.assertShows(model.screen)
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        self.pane.keys("q")
        self.assertEqual(self.pane.wait_status(), 0)
        self.assertTerminalRestored()


class TerminalSizeTest(VersemillCase):
    def test_a_pane_too_small_gets_a_clear_message_and_exit_code_1(self):
        self.pane = Pane(60, 20)
        self.addCleanup(self.pane.close)
        self.pane.word_file()
        self.pane.start()
        self.assertEqual(self.pane.wait_status(), 1)
        joined = self.pane.tmux("capture-pane", "-p", "-J", "-t", "e2e").splitlines()
        self.assertEqual(joined[0].rstrip(),
                         "versemill: the terminal is 60 × 20; it needs at least 80 × 25")
        self.assertTerminalRestored()

    def test_a_resize_while_running_shows_a_notice_then_redraws(self):
        model = self.start_with_fixture()
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        self.pane.resize(60, 20)
        self.pane.wait_until(
            lambda: self.pane.text_rows()[:2] == [
                " versemill needs a terminal of at least 80 × 25;".ljust(80),
                " this one is 60 × 20. Make it larger to go on.".ljust(80)],
            what="the notice")
        self.pane.resize(80, 25)
        self.assertShows(model.screen)
        self.pane.keys("y")
        model.key(ord("y"), FROZEN_TIME)
        self.assertShows(model.screen)


class NoTerminalTest(unittest.TestCase):
    def test_without_a_controlling_terminal_one_line_and_exit_code_1(self):
        result = subprocess.run([VERSEMILL], stdin=subprocess.DEVNULL, capture_output=True,
                                start_new_session=True, timeout=10)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("versemill: "), lines[0])


if __name__ == "__main__":
    unittest.main()
