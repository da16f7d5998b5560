"""A wall clock that stands still for the program under test, and only for
it: libfaketime preloaded straight into the program. Its `faketime` wrapper
is not used: it would stand between the program and its shell as a parent,
and it leaves a semaphore behind when killed."""

import glob


def faketime_library():
    """Debian's libfaketime (package faketime)."""
    for path in (glob.glob("/usr/lib/*/faketime/libfaketime.so.1") +
                 glob.glob("/usr/lib/faketime/libfaketime.so.1")):
        return path
    raise AssertionError("libfaketime not found (Debian package faketime)")


def frozen_clock_env(moment):
    """Environment settings that set the program's wall clock to `moment`
    ("2026-12-22 12:34:56", or any FAKETIME setting) in UTC; the steady clock
    keeps running so that pacing and timeouts still work."""
    return {"TZ": "UTC", "FAKETIME": moment, "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "LD_PRELOAD": faketime_library()}
