"""The three programs as the cross-program end-to-end tests start them in a
job shell: the command line, the key that ends each, its exit status then,
and how to tell that it has taken the terminal."""

import os
import shlex

BIN_DIR = os.environ.get("BIN_DIR", "build/dev/bin")


def _has(text):
    return lambda shell: any(text in row for row in shell.server.text())


def _alternate_screen(shell):
    return shell.server.query("#{alternate_on}") == "1"


class Program:
    def __init__(self, name, end_key, end_status, on_screen, env=()):
        self.name, self.end_key, self.end_status = name, end_key, end_status
        self.on_screen = on_screen
        self.env = dict(env)

    def command(self, **env):
        """The command line the shell is given (env: more settings, None drops)."""
        settings = dict(self.env, **env)
        unset = [f"-u {k}" for k, v in settings.items() if v is None]
        assigned = [f"{k}={shlex.quote(v)}" for k, v in settings.items() if v is not None]
        words = unset + assigned
        program = shlex.quote(os.path.join(BIN_DIR, self.name))
        return f"env {' '.join(words)} {program}" if words else program


# cellwave in its terminal view (no display in the shell's environment);
# tuneplay silent, with an SDL audio driver that does not exist.
CELLWAVE = Program("cellwave", "x", 0, _alternate_screen)
VERSEMILL = Program("versemill", "q", 0, _has("THE VERSEMILL"))
TUNEPLAY = Program("tuneplay", "a", 97, _has("Happy New Year!"),
                   env={"SDL_AUDIODRIVER": "none-such"})
PROGRAMS = (CELLWAVE, VERSEMILL, TUNEPLAY)
