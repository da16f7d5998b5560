"""versemill end to end: the whole program in an 80 x 25 tmux pane, with the
clock frozen by faketime and the fixture word file, keys sent as a person
types them, and the pane read back."""

import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vm_case import FROZEN_CLOCK, FROZEN_TIME, VersemillCase, fixture_bytes  # noqa: E402
from vm_pane import screen_differences  # noqa: E402

REPORT = re.compile(rb"Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")


class ProgramTest(VersemillCase):
    def test_start_screen_and_a_verse_in_their_places(self):
        model = self.start_with_fixture()
        rows = self.pane.text_rows()
        self.assertEqual(rows[1][10:25], " THE VERSEMILL ")
        self.assertEqual(rows[22][12:57], " Press Q to Quit, Any key to display a Haiku ")
        self.assertEqual(self.pane.cursor(), (10, 20))

        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        # The verse the frozen clock seeds, spelled out: the article before
        # "owl" became "an", the code page 437 glyphs of entry 97 show.
        rows = self.pane.text_rows()
        self.assertEqual(rows[15][9:60].rstrip(), "Pattern #3")
        self.assertEqual(rows[16][9:60].rstrip(), " an owl ☺♥⌂░█¢α§;")
        self.assertEqual(rows[17][9:60].rstrip(), " w119 a w036 w075")
        self.assertEqual(rows[18][9:60].rstrip(), " a w083 w107")
        self.assertEqual(self.pane.cursor(), (10, 20))
        self.assertIsNone(self.pane.status())

    def test_enter_clears_the_block_before_its_verse(self):
        model = self.start_with_fixture()
        for key, code in (("x", ord("x")), ("y", ord("y")), ("Enter", 13)):
            self.pane.keys(key)
            model.key(code, FROZEN_TIME)
            self.assertShows(model.screen)
        self.assertEqual(self.pane.text_rows()[8][9:19], "Pattern #3")

    def test_q_writes_a_last_verse_then_clears_the_screen_and_ends_with_0(self):
        model = self.start_with_fixture()
        self.pane.keys("q")
        self.assertEqual(self.pane.wait_status(), 0)
        model.key(ord("q"), FROZEN_TIME)
        model.end()
        self.assertShows(model.screen)  # all light grey on black, cursor top-left
        self.assertEqual(self.pane.cursor(), (1, 1))
        self.assertTerminalRestored()

    def test_a_function_key_gives_two_verses_its_0_and_its_scan_code(self):
        model = self.start_with_fixture()
        self.pane.keys("F1")  # 0, then 3Bh
        model.press((0, 0x3B), FROZEN_TIME)
        self.assertShows(model.screen)
        self.pane.keys("PageDown")  # 0, then 51h, which is "Q": it ends the program
        model.press((0, 0x51), FROZEN_TIME)
        self.assertEqual(self.pane.wait_status(), 0)
        model.end()
        self.assertShows(model.screen)

    def test_alt_f10_gives_71h_which_is_q(self):
        model = self.start_with_fixture()
        self.pane.keys("M-F10")
        self.assertEqual(self.pane.wait_status(), 0)
        model.press((0, 0x71), FROZEN_TIME)
        model.end()
        self.assertShows(model.screen)

    def test_ctrl_c_writes_caret_c_and_a_line_end_and_ends_with_255(self):
        model = self.start_with_fixture()
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        self.pane.keys("C-c")
        self.assertEqual(self.pane.wait_status(), 255)
        model.break_key()
        self.assertShows(model.screen)  # "^C" on row 19, the block scrolled once
        self.assertEqual(self.pane.text_rows()[18][9:12], "^C ")
        self.assertTerminalRestored()

    def test_sigint_from_outside_is_the_break_too(self):
        model = self.start_with_fixture()
        os.kill(self.pane.pid(), signal.SIGINT)
        self.assertEqual(self.pane.wait_status(), 255)
        model.break_key()
        self.assertShows(model.screen)
        self.assertTerminalRestored()

    def test_without_the_word_file_the_message_and_verses_of_spaces(self):
        self.pane.start(clock=FROZEN_CLOCK)
        model = self.model(None)
        self.assertShows(model.screen)
        rows = self.pane.text_rows()
        self.assertEqual(rows[17][9:58], "Please check to see that the file <HAIKU.DAT> is ")
        self.assertEqual(rows[18][9:47], "in the same directory as this program.")
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)

    def test_the_name_is_matched_without_regard_to_case(self):
        self.pane.word_file(fixture_bytes(), name="HAIKU.DAT")
        self.pane.start(clock=FROZEN_CLOCK)
        model = self.model(fixture_bytes())
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)

    def test_a_directory_named_haiku_dat_gets_the_message(self):
        os.mkdir(os.path.join(self.pane.work, "haiku.dat"))
        self.pane.start(clock=FROZEN_CLOCK)
        self.assertShows(self.model(None).screen)

    def test_redirected_output_changes_nothing_on_the_screen(self):
        model = self.start_with_fixture(stdout="out.txt")
        self.pane.keys("x")
        model.key(ord("x"), FROZEN_TIME)
        self.assertShows(model.screen)
        self.pane.keys("q")
        self.assertEqual(self.pane.wait_status(), 0)
        model.key(ord("q"), FROZEN_TIME)
        model.end()
        self.assertShows(model.screen)
        self.assertEqual(self.pane.work_file("out.txt"), b"")

    def test_a_read_failure_reports_to_redirected_output_with_its_errno(self):
        # Reading a process's own memory at address 0 fails with EIO (5).
        os.symlink("/proc/self/mem", os.path.join(self.pane.work, "haiku.dat"))
        self.pane.start(clock=FROZEN_CLOCK, stdout="out.txt")
        model = self.model(b"")  # nothing read, nothing shown
        self.assertShows(model.screen)
        self.pane.keys("x")
        self.assertEqual(self.pane.wait_status(), 5)
        self.assertRegex(self.pane.work_file("out.txt"), REPORT)
        self.assertEqual(len(self.pane.work_file("out.txt")), 33)
        self.assertShows(model.screen)  # the screen is not cleared
        self.assertTerminalRestored()

    def test_a_read_failure_reports_on_the_terminal_at_the_cursor(self):
        os.symlink("/proc/self/mem", os.path.join(self.pane.work, "haiku.dat"))
        self.pane.start(clock=FROZEN_CLOCK)
        self.assertShows(self.model(b"").screen)
        self.pane.keys("x")
        self.assertEqual(self.pane.wait_status(), 5)
        row = self.pane.text_rows()[19]
        self.assertRegex(row[9:], r"^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        self.assertEqual(self.pane.cursor(), (1, 21))
        self.assertTerminalRestored()

    def test_enter_first_clears_the_block_then_the_report_stands_at_its_top(self):
        # Enter clears the verse block and puts the cursor at its top-left
        # cell (column 10, row 5); the failure ends the program at the next
        # line end, and the report is written there, the screen up to date
        # beneath it. Its CR LF brings the shell's prompt to the next row.
        os.symlink("/proc/self/mem", os.path.join(self.pane.work, "haiku.dat"))
        self.pane.start(clock=FROZEN_CLOCK, job_control=True)
        self.assertShows(self.model(b"").screen)
        self.pane.keys("Enter")
        self.assertTrue(self.pane.shell.gone(), "versemill did not end")
        self.pane.wait_until(lambda: any(row.lstrip().startswith("$")
                                         for row in self.pane.text_rows()),
                             what="the shell's prompt")
        rows = self.pane.text_rows()
        self.assertRegex(rows[4][9:], r"^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.",
                         "the report is not at column 10, row 5")
        self.assertEqual(self.pane.cursor(), (3, 6), "the prompt is not in column 1, row 6")
        grey = ("rgb", 0xAAAAAA)
        capture = self.pane.capture()
        for row in range(6, 20):
            self.assertTrue(all(cell.char == " " and cell.bg == grey
                                for cell in capture[row][9:60]),
                            f"row {row + 1} of the block is not cleared: {rows[row]!r}")
        self.assertEqual(self.pane.wait_status(), 5)
        self.assertTerminalRestored()

    def test_a_burst_of_50_keys_gives_50_verses(self):
        # This clock moves on by 1/100 s each time it is read, so each verse
        # has its own seed and the final screen tells whether one was lost.
        # The first verse tells how often it was read before (terminfo's
        # set-up reads it too).
        self.pane.word_file()
        self.pane.start(clock="@2026-12-22 12:34:56.00 i0.01", wait=False)
        self.pane.pipe_output("start.out")
        self.pane.go()
        start = self.model(fixture_bytes())
        self.assertShows(start.screen)
        time.sleep(0.2)
        self.pane.stop_pipe()
        self.pane.keys("x")
        self.pane.wait_until(lambda: re.match(r"Pattern #[1-4] ", self.pane.text_rows()[15][9:]),
                             what="the first verse")
        model, reads = None, None
        for earlier in range(20):
            candidate = self.model(fixture_bytes())
            candidate.key(ord("x"), (12, 34, 56, earlier))
            if not screen_differences(self.pane.capture(), self.pane.cursor(),
                                      candidate.screen, "truecolour"):
                model, reads = candidate, earlier
                break
        self.assertIsNotNone(model, "the first verse matches no time of day near the start")

        self.pane.pipe_output("burst.out")
        for k in range(50):
            model.key(ord("x"), (12, 34, 56, reads + 1 + k))
        began = time.monotonic()
        self.pane.type("x" * 50)
        self.assertShows(model.screen, timeout=20)
        took = time.monotonic() - began
        time.sleep(0.2)
        self.pane.stop_pipe()
        start_bytes = len(self.pane.file("start.out") or b"")
        burst_bytes = len(self.pane.file("burst.out") or b"")
        print(f"\nburst of 50 keys: final screen after {took * 1000:.0f} ms (polled every 10 ms); "
              f"{burst_bytes} bytes to the terminal, against {start_bytes} for the first full "
              f"screen ({burst_bytes / max(start_bytes, 1):.2f} of it)", file=sys.stderr)
        self.assertGreater(burst_bytes, 0)
        self.pane.keys("q")
        self.assertEqual(self.pane.wait_status(), 0)

if __name__ == "__main__":
    unittest.main()
