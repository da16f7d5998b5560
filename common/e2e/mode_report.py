"""Run inside a terminal: asks it (DECRQM) whether the alternate screen
(1049), the cursor (25) and xterm's meta-sends-escape (1036) are set, and
prints the answers, "1049=2 25=1 1036=2" (1 set, 2 reset, 0 not known), or
"none" for a mode the terminal did not answer within a second. The
terminal's settings are put back exactly as found."""

import os
import select
import termios
import tty

MODES = (1049, 25, 1036)


def answer(fd, mode):
    os.write(fd, f"\x1b[?{mode}$p".encode())
    seen = b""
    while not seen.endswith(b"$y"):
        if not select.select([fd], [], [], 1)[0]:
            return "none"
        seen += os.read(fd, 64)
    return seen.rsplit(b";", 1)[1][:-2].decode()


def main():
    fd = os.open("/dev/tty", os.O_RDWR)
    before = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        print(" ".join(f"{mode}={answer(fd, mode)}" for mode in MODES))
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, before)


if __name__ == "__main__":
    main()
