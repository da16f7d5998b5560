#!/usr/bin/env python3
"""tunesmith's outputs never lose a file: every command that writes one
(build, wav, import, source) run against a full disk, /dev/full, a symbolic
link, a device node, a FIFO and a folder as the target and an unwritable
folder. Each gives exit 1 and one line naming the reason, leaves the old
target exactly as it was, leaves no temporary file and touches nothing
outside the target. Links planted at names a temporary file could have are
never followed; a signal during a long render removes the temporary file;
standard output is written directly; out of memory is one line.

As root the script runs itself again in a private mount namespace, where it
mounts the small file systems it needs (a full one, a read-only one); they
vanish with it. Without root, the rows that need it are skipped, each with
its reason."""

import hashlib
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "common", "e2e"))
from checklist import Checklist  # noqa: E402

BIN_DIR = os.environ.get("BIN_DIR", "")
SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
TUNEPLAY = os.path.join(BIN_DIR, "tuneplay")
TUNESMITH = os.path.join(BIN_DIR, "tunesmith")
SONG = os.path.join(SOURCE_DIR, "tuneplay", "data", "new_year.tune")
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
IN_NAMESPACE = "OUTPUT_SAFETY_NAMESPACE"
ROOT = os.geteuid() == 0

check = Checklist()


def reexec_in_mount_namespace():
    """As root, runs this script in a mount namespace of its own; its exit."""
    if not ROOT or os.environ.get(IN_NAMESPACE) or shutil.which("unshare") is None:
        return None
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                           capture_output=True)
    if probe.returncode != 0:
        return None
    env = dict(os.environ, **{IN_NAMESPACE: "1"})
    return subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable,
                           "-B", os.path.abspath(__file__)], env=env).returncode


def can_mount():
    return ROOT and os.environ.get(IN_NAMESPACE) == "1"


def mount_tmpfs(where, size):
    os.makedirs(where, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", where],
                   check=True)


def remount_read_only(where):
    subprocess.run(["mount", "-o", "remount,ro", where], check=True)


def guard_dev():
    """Makes /dev read-only in this namespace, its devices still usable:
    a tool that wrongly replaced /dev/full cannot harm the machine."""
    subprocess.run(["mount", "--rbind", "/dev", "/dev"], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", "/dev"], check=True)


def child_setup():
    os.umask(0o022)


def run(args, stdout=subprocess.DEVNULL, timeout=30):
    """Runs tunesmith; (exit status, standard error)."""
    child = subprocess.run([TUNESMITH, *args], stdin=subprocess.DEVNULL, stdout=stdout,
                           stderr=subprocess.PIPE, env=ENV, timeout=timeout,
                           preexec_fn=child_setup)
    return child.returncode, child.stderr


def entry(path):
    """What a person sees of one folder entry, without following a link."""
    info = os.lstat(path)
    if stat.S_ISLNK(info.st_mode):
        return ("link", os.readlink(path))
    if stat.S_ISREG(info.st_mode):
        with open(path, "rb") as f:
            return ("file", stat.S_IMODE(info.st_mode), hashlib.sha256(f.read()).hexdigest())
    if stat.S_ISDIR(info.st_mode):
        return ("folder", stat.S_IMODE(info.st_mode))
    return ("special", stat.S_IFMT(info.st_mode), info.st_rdev, stat.S_IMODE(info.st_mode))


def snapshot(folder):
    """Every entry under the folder, links not followed."""
    seen = {}
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            seen[path] = entry(path)
    return seen


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def midi_file():
    """One track: middle C for a quarter note, then D."""
    track = bytes([0, 0x90, 60, 100, 96, 0x80, 60, 64, 0, 0x90, 62, 100, 96, 0x80, 62, 64,
                   0, 0xFF, 0x2F, 0])
    return (b"MThd" + (6).to_bytes(4, "big") + bytes([0, 0, 0, 1, 0, 96]) + b"MTrk" +
            len(track).to_bytes(4, "big") + track)


def long_song(seconds):
    return b"notes\n" + b"C4 1000 0\nE4 1000 0\n" * (seconds // 2)


class Inputs:
    """What each command reads, made once."""

    def __init__(self, folder):
        self.song = SONG
        self.midi = write(os.path.join(folder, "song.mid"), midi_file())
        self.program = os.path.join(folder, "song")
        code, err = run(["build", SONG, TUNEPLAY, self.program])
        if code != 0:
            raise SystemExit(f"FAIL: the song program could not be built: {err!r}")

    def commands(self):
        """(name, arguments for a target)."""
        return [
            ("build", lambda target: ["build", self.song, TUNEPLAY, target]),
            ("wav", lambda target: ["wav", self.song, target]),
            ("import", lambda target: ["import", self.midi, target]),
            ("source", lambda target: ["source", self.program, target]),
        ]


OLD = b"the old file, which must survive\n"


def refusal_rows(work):
    """(why, folder, target, reason, skip reason or None); each makes its target."""
    rows = []

    def row(why, folder, name, make, reason, skip=None):
        target = os.path.join(folder, name) if folder else name
        if skip is None:
            os.makedirs(folder, exist_ok=True)
            make(target)
        rows.append((why, folder, target, reason, skip))

    no_mount = None if can_mount() else "needs root to mount a small file system"
    if no_mount is None:
        full = os.path.join(work, "full")
        mount_tmpfs(full, "256k")
        write(os.path.join(full, "old.wav"), OLD)
        try:
            with open(os.path.join(full, "filler"), "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass
    row("a full disk", os.path.join(work, "full"), "old.wav", lambda t: None,
        "No space left on device", no_mount)
    # As root, only with /dev guarded: a faulty tool could replace it.
    rows.append(("/dev/full as the target", "/dev", "/dev/full", "a device, not a regular file",
                 None if can_mount() or not ROOT else "as root only with /dev guarded"))
    outside = os.path.join(work, "outside")
    os.makedirs(outside)
    row("a symbolic link as the target", os.path.join(work, "link"), "out",
        lambda t: os.symlink(write(os.path.join(outside, "victim"), OLD), t),
        "a symbolic link, not a regular file")
    row("a device node as the target", os.path.join(work, "device"), "out",
        lambda t: os.mknod(t, stat.S_IFCHR | 0o666, os.makedev(1, 3)),
        "a device, not a regular file", None if ROOT else "mknod needs root")
    row("a FIFO as the target", os.path.join(work, "fifo"), "out", os.mkfifo,
        "a FIFO, not a regular file")
    row("a folder as the target", os.path.join(work, "folder"), "out",
        lambda t: (os.mkdir(t), write(os.path.join(t, "inside"), OLD)),
        "a folder, not a regular file")
    if ROOT:
        # A folder's permissions do not stop root; a read-only mount does.
        if no_mount is None:
            read_only = os.path.join(work, "readonly")
            mount_tmpfs(read_only, "1m")
            write(os.path.join(read_only, "old.wav"), OLD)
            remount_read_only(read_only)
        row("an unwritable folder (a read-only mount)", os.path.join(work, "readonly"),
            "old.wav", lambda t: None, "Read-only file system", no_mount)
    else:
        def unwritable(target):
            write(target, OLD)
            os.chmod(os.path.dirname(target), 0o555)
        row("an unwritable folder", os.path.join(work, "unwritable"), "old.wav", unwritable,
            "Permission denied")
    return rows


def check_refusals(work, inputs):
    outside = os.path.join(work, "outside")
    for why, folder, target, reason, skip in refusal_rows(work):
        if skip:
            print(f"skip {why}: {skip}")
            continue
        for command, arguments in inputs.commands():
            before = snapshot(folder) if folder != "/dev" else None
            dev_names = set(os.listdir("/dev"))
            target_before = entry(target)
            outside_before = snapshot(outside)
            try:
                code, err = run(arguments(target), timeout=20)
            except subprocess.TimeoutExpired:
                check(False, f"{command}, {why}: ends (it hung)")
                continue
            what = f"{command}, {why}"
            check(code == 1, f"{what}: exit 1 (got {code})")
            expected = f"{target}: {reason}\n".encode()
            check(err == expected, f"{what}: says {expected!r} (got {err!r})")
            check(entry(target) == target_before, f"{what}: the target is as it was")
            if before is not None:
                check(snapshot(folder) == before, f"{what}: no temporary file, nothing changed")
            check(set(os.listdir("/dev")) == dev_names, f"{what}: nothing new in /dev")
            check(snapshot(outside) == outside_before, f"{what}: nothing outside touched")


def check_planted_links(work, inputs):
    """Links at the names a temporary file has had or could have are never
    followed; the output replaces the target and the links stay."""
    folder = os.path.join(work, "planted")
    outside = os.path.join(work, "outside-planted")
    os.makedirs(folder)
    os.makedirs(outside)
    names = ["out.partial", ".out.tmp", ".out.aaaaaaaaaaaa", ".out.zzzzzzzzzzzz", ".out.",
             ".out.XXXXXX"]
    for i, name in enumerate(names):
        os.symlink(write(os.path.join(outside, f"victim{i}"), OLD), os.path.join(folder, name))
    os.symlink(os.path.join(outside, "absent"), os.path.join(folder, ".out.absent"))
    for command, arguments in inputs.commands():
        target = os.path.join(folder, "out")
        write(target, OLD)
        links = {p: e for p, e in snapshot(folder).items() if e[0] == "link"}
        outside_before = snapshot(outside)
        code, err = run(arguments(target))
        what = f"{command}, links planted at temporary-looking names"
        check(code == 0 and err == b"", f"{what}: writes the file (got {code}, {err!r})")
        after = snapshot(folder)
        check({p: e for p, e in after.items() if e[0] == "link"} == links,
              f"{what}: the links are as they were")
        check(set(after) == set(links) | {target}, f"{what}: no temporary file left")
        mode = 0o755 if command == "build" else 0o644
        check(after[target][0] == "file" and after[target][1] == mode,
              f"{what}: a regular file of mode {mode:o} (got {after[target]})")
        with open(target, "rb") as f:
            check(f.read() not in (b"", OLD), f"{what}: holds the new output")
        check(snapshot(outside) == outside_before, f"{what}: nothing outside touched")


def check_long_render(work):
    """A render into a full disk stops at its first failed write: it takes a
    small part of the work that the whole render takes."""
    if not can_mount():
        print("skip a render stopped by a full disk: needs root to mount a small file system")
        return
    song = write(os.path.join(work, "ten-minutes.tune"), long_song(600))
    roomy = os.path.join(work, "roomy")
    mount_tmpfs(roomy, "64m")
    full = os.path.join(work, "full")

    def cpu_seconds(target):
        child = subprocess.Popen([TUNESMITH, "wav", song, target], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=ENV)
        _, status, usage = os.wait4(child.pid, 0)
        err = child.stderr.read()
        child.stderr.close()
        return os.waitstatus_to_exitcode(status), err, usage.ru_utime + usage.ru_stime

    code, err, whole = cpu_seconds(os.path.join(roomy, "ten.wav"))
    check(code == 0 and err == b"", f"ten minutes rendered where there is room (got {code}, {err!r})")
    os.remove(os.path.join(roomy, "ten.wav"))
    target = os.path.join(full, "ten.wav")
    code, err, stopped = cpu_seconds(target)
    check(code == 1 and err == f"{target}: No space left on device\n".encode(),
          f"into a full disk: exit 1, the reason (got {code}, {err!r})")
    # 57 MB of samples against none: the whole render is the larger part of
    # its run, the stopped one is mostly the start of the program.
    check(whole > 0.05, f"the whole render takes some work ({whole:.3f} s of CPU)")
    check(stopped < whole / 5,
          f"the stopped render takes under a fifth of it ({stopped:.3f} s of {whole:.3f} s)")
    check(not os.path.exists(target), "and leaves no file")


def check_signals(work):
    """SIGINT or SIGTERM during a long render: the program ends by the
    signal, the old file is as it was, the temporary file is gone."""
    folder = os.path.join(work, "signalled")
    os.makedirs(folder)
    song = write(os.path.join(work, "an-hour.tune"), long_song(3600))
    target = os.path.join(folder, "old.wav")
    for number in (signal.SIGINT, signal.SIGTERM):
        write(target, OLD)
        before = snapshot(folder)
        child = subprocess.Popen([TUNESMITH, "wav", song, target], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
        # Waits until the render is writing: a new name with bytes in it.
        deadline = time.monotonic() + 30
        writing = False
        while not writing and child.poll() is None and time.monotonic() < deadline:
            for name in set(os.listdir(folder)) - {"old.wav"}:
                try:
                    writing = os.path.getsize(os.path.join(folder, name)) > 0
                except FileNotFoundError:
                    pass
            time.sleep(0.002)
        name = signal.Signals(number).name
        check(writing, f"{name}: the render was writing when signalled")
        child.send_signal(number)
        status = child.wait(timeout=30)
        check(status == -number, f"{name}: the program ends by it (got {status})")
        check(snapshot(folder) == before, f"{name}: the old file as it was, no temporary file")


def check_standard_output(inputs, work):
    with open("/dev/full", "wb") as full:
        code, err = run(["source", inputs.program], stdout=full)
    check(code == 1 and err == b"standard output: No space left on device\n",
          f"source to a full standard output: exit 1, the reason (got {code}, {err!r})")
    piped = subprocess.run([TUNESMITH, "source", inputs.program], capture_output=True, env=ENV)
    named = os.path.join(work, "named.tune")
    run(["source", inputs.program, named])
    with open(named, "rb") as f:
        check(piped.returncode == 0 and piped.stdout == f.read() and piped.stdout != b"",
              "source to a pipe: written directly, the same text as into a file")


def check_out_of_memory(work):
    """A player file larger than the memory left: one line, exit 1."""
    player = os.path.join(work, "huge-player")
    with open(player, "wb") as f:
        f.truncate(48 << 20)
    target = os.path.join(work, "oom")
    write(target, OLD)

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (40 << 20, 40 << 20))

    child = subprocess.run([TUNESMITH, "build", SONG, player, target], capture_output=True,
                           env=ENV, preexec_fn=limit)
    check(child.returncode == 1 and child.stderr == b"tunesmith: out of memory\n",
          f"out of memory: exit 1 and one line (got {child.returncode}, {child.stderr!r})")
    with open(target, "rb") as f:
        check(f.read() == OLD, "out of memory: the old file as it was")


def main():
    status = reexec_in_mount_namespace()
    if status is not None:
        sys.exit(status)
    if can_mount():
        guard_dev()
    work = tempfile.mkdtemp(prefix="output_safety_")
    try:
        inputs = Inputs(work)
        check_refusals(work, inputs)
        check_planted_links(work, inputs)
        check_long_render(work)
        check_signals(work)
        check_standard_output(inputs, work)
        check_out_of_memory(work)
    finally:
        for mounted in ("full", "readonly", "roomy"):
            if can_mount() and os.path.ismount(os.path.join(work, mounted)):
                subprocess.run(["umount", os.path.join(work, mounted)])
        unwritable = os.path.join(work, "unwritable")
        if os.path.isdir(unwritable):
            os.chmod(unwritable, 0o755)
        shutil.rmtree(work)
    sys.exit(check.exit_status())


if __name__ == "__main__":
    main()
