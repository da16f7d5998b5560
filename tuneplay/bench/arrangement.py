#!/usr/bin/env python3
"""How imported songs sound against their MIDI files.

Imports every MIDI file that the benchmark's Debian packages ship (game
music, in planetblupi-music-midi and openttd-openmsx) and the files that
lilypond and abc2midi make from the sources in arrangement/ beside this
script, with tunesmith import's defaults, and measures each source against
its file with tp_arrangement_measure (see there for what each figure
means). It prints a row a file and the medians, for all files and for the
files with a track named as the melody, and fails unless those meet the
targets: melody heard at its onset 90 % or more, no tone under the
shortest, held melody notes struck anew under 2 %, other tones under 3
cycles under 1 % (medians, and no short tone in any of those files).

  arrangement.py [<build dir>] [--before <tunesmith>]

<build dir> (default build/ci beside this repo) holds bin/tunesmith and
tools/tp_arrangement_measure; --before measures another tunesmith too (an
older build, say) and prints its table first, without targets.
"""

import glob
import json
import os
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", ".."))
shipped = ["/usr/share/planetblupi/music/*.mid", "/usr/share/games/openttd/baseset/openmsx/*.mid"]
columns = [("graces", "graces"), ("melody_heard", "melody %"), ("short", "short"), ("restruck", "restruck %"),
           ("thin", "<3 cycles %"), ("dropped", "dropped %")]


def made_files(work):
    """The MIDI files lilypond and abc2midi make from the sources here."""
    made = []
    for source in sorted(glob.glob(os.path.join(here, "arrangement", "*"))):
        name, kind = os.path.splitext(os.path.basename(source))
        out = os.path.join(work, name)
        if kind == ".ly":
            subprocess.run(["lilypond", "-s", "-o", out, source], check=True)
            made.append(out + ".midi")
        elif kind == ".abc":
            subprocess.run(["abc2midi", source, "-o", out + ".mid"], check=True,
                           stdout=subprocess.DEVNULL)
            made.append(out + ".mid")
    return made


def measure(tunesmith, measurer, midi, work):
    tune = os.path.join(work, "song.tune")
    imported = subprocess.run([tunesmith, "import", midi, tune], capture_output=True, text=True)
    if imported.returncode != 0:
        return None
    run = subprocess.run([measurer, midi, tune], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def table(title, rows):
    print(title)
    print("%-28s %-22s %6s" % ("file", "melody voice", "notes") +
          "".join(" %11s" % label for _, label in columns))
    for name, figures in rows:
        print("%-28s %-22s %6d" % (name[:28], (figures["melody"] or "-")[:22] +
                                   (" *" if figures["named"] else ""), figures["melody_notes"]) +
              "".join(" %11.1f" % figures[key] for key, _ in columns))
    medians = {}
    for label, chosen in (("median, all", rows),
                          ("median, named *", [r for r in rows if r[1]["named"]])):
        if not chosen:
            continue
        figures = {key: statistics.median(r[1][key] for r in chosen) for key, _ in columns}
        medians[label] = dict(figures, most_short=max(r[1]["short"] for r in chosen))
        print("%-28s %-22s %6d" % (label, "", len(chosen)) +
              "".join(" %11.1f" % figures[key] for key, _ in columns))
    print()
    return medians


def main():
    args = sys.argv[1:]
    before = None
    if "--before" in args:
        at = args.index("--before")
        before = args[at + 1]
        del args[at:at + 2]
    build = os.path.abspath(args[0] if args else os.path.join(root, "build", "ci"))
    tunesmith = os.path.join(build, "bin", "tunesmith")
    measurer = os.path.join(build, "tools", "tp_arrangement_measure")
    with tempfile.TemporaryDirectory() as work:
        files = sorted(f for pattern in shipped for f in glob.glob(pattern)) + made_files(work)
        runs = ([("before: " + before, before)] if before else []) + [("now", tunesmith)]
        medians = {}
        for title, program in runs:
            rows = []
            for midi in files:
                figures = measure(program, measurer, midi, work)
                if figures:
                    rows.append((os.path.basename(midi), figures))
            medians = table("%s (%d files)" % (title, len(rows)), rows)
    named = medians.get("median, named *")
    if not named:
        print("no file with a track named as the melody")
        return 1
    misses = []
    if named["melody_heard"] < 90:
        misses.append("melody heard %.1f %% < 90 %%" % named["melody_heard"])
    if named["most_short"] > 0:
        misses.append("a file with %d tones under the shortest" % named["most_short"])
    if named["restruck"] >= 2:
        misses.append("held melody notes struck anew %.1f %% >= 2 %%" % named["restruck"])
    if named["thin"] >= 1:
        misses.append("tones under 3 cycles %.1f %% >= 1 %%" % named["thin"])
    for miss in misses:
        print("target missed: " + miss)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
