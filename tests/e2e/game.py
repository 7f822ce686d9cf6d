"""A fresh game folder for one case, and Renewer run in it."""
import hashlib
import os
import shutil
import subprocess

from harness import wait_until
from wine_env import WINE_OUTPUT_TIMEOUT, ConsoleTrace

STANDIN_MARKER = b"\n#STANDIN-SCRIPT#\n"


def fresh(path):
    """An empty folder at `path`, whatever was there (read-only files too)."""
    if os.path.exists(path):
        subprocess.run(["chmod", "-R", "u+w", path])
        shutil.rmtree(path)
    os.makedirs(path)
    return path


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read_file(path):
    """The file's bytes, or None when it is not there."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def wait_until_gone(path, timeout=30, interval=0.2):
    """Waits until the file at `path` is gone: Installer deletes the package
    once it has run, after Renewer has ended."""
    wait_until(lambda: not os.path.exists(path), timeout, os.path.basename(path) + " to be deleted", interval)


class Context:
    def __init__(self, win_build, state_dir, wine):
        self.win_build = os.path.abspath(win_build)
        self.tools = os.path.join(self.win_build, "tests", "tools")
        self.state_dir = os.path.abspath(state_dir)
        self.wine = wine

    def program(self, name):
        return os.path.join(self.win_build, name)

    def tool(self, name):
        return os.path.join(self.tools, name)

    def fresh_dir(self, name):
        return fresh(os.path.join(self.state_dir, "cases", name))

    def standin(self, dest, script=""):
        """Copies the stand-in program to `dest`, with `script` appended."""
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(self.tool("standin.exe"), dest)
        if script:
            with open(dest, "ab") as f:
                f.write(STANDIN_MARKER + script.encode() + b"\n")


class FileLock:
    """Another Windows process holding `rel_path` (relative to `folder`) open
    and sharing nothing (`share_read`: sharing reading), for `ms`
    milliseconds or until the `with` block ends: `with FileLock(...):`. By
    default longer than the programs wait out a hold on a file (10 s), so the
    lock is what they fail on."""

    def __init__(self, ctx, folder, rel_path, ms=60000, share_read=False):
        self.ctx, self.folder, self.rel_path, self.ms = ctx, folder, rel_path, ms
        self.share = " read" if share_read else ""
        self.locker = os.path.join(folder, "locker.exe")

    def __enter__(self):
        self.ctx.standin(self.locker, "lock %s %d%s" % (self.rel_path, self.ms, self.share))
        self.proc = self.ctx.wine.start([self.locker], cwd=self.folder)

        def report():  # "locked" or "lock failed"
            log = read_file(self.locker + ".log") or b""
            return log if b"lock" in log else None
        try:
            if b"locked\n" not in wait_until(report, 15, "the locker's word on " + self.rel_path):
                raise AssertionError("the locker could not hold " + self.rel_path)
        except AssertionError:
            self.proc.wait(timeout=30)
            raise
        return self

    def __exit__(self, *exc):
        open(self.locker + ".release", "w").close()
        self.proc.wait(timeout=30)
        os.remove(self.locker + ".release")


class RunResult:
    def __init__(self, code, trace, version_before=None):
        self.code = code
        self.trace = trace
        self.version_before = version_before  # Bin\launcherVersion.txt as the run began (None: not there)


def started_records(exe_path, expect=True, timeout=15.0, log_dir=None, wine=None):
    """The stand-in's log records. Programs started by Renewer run on after it
    exits, so a record is polled for. Where none is expected, the runs that
    could have started it have ended, so a program they started is in Wine's
    process list already (`wine`'s): once no process of that name is left, a
    start would have left its record. `log_dir` is where the stand-ins log
    when it is not beside them."""
    log = exe_path + ".log" if log_dir is None else os.path.join(log_dir, os.path.basename(exe_path) + ".log")

    def whole_lines():  # the stand-in creates its log, then writes its line
        data = read_file(log)
        return data if data and data.endswith(b"\n") else None
    if expect:
        data = wait_until(whole_lines, timeout, "a start record in " + os.path.basename(log))
    else:
        wine.wait_until_ended(os.path.basename(exe_path))
        data = read_file(log) or b""
    return [line.split("\t") for line in data.decode("utf-8").splitlines()]


def snapshot(root, skip=(".log", ".hold", ".release")):
    """rel path -> (size, SHA-256) of every file under `root`, the stand-ins'
    logs and control files left out."""
    out = {}
    for dirpath, _, names in os.walk(root):
        for n in names:
            path = os.path.join(dirpath, n)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            if rel.endswith(skip):
                continue
            with open(path, "rb") as f:
                data = f.read()
            out[rel] = (len(data), hashlib.sha256(data).hexdigest())
    return out


def changed_files(before, after):
    """The names added, removed or changed between two snapshots."""
    return sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))


class Game:
    """Renewer.exe with Bin\\config.dat, Bin\\launcherVersion.txt, a launcher
    stand-in at Bin\\Portico.exe and an Installer stand-in at Bin\\Installer.exe
    that takes the game folder over from Renewer as Installer does."""

    def __init__(self, ctx, name, arch_exe="Renewer.exe", port=None, version=b"1.0.3",
                 launcher=True, installer=True):
        self.ctx = ctx
        self.root = ctx.fresh_dir(name)
        self.log_dir = None  # where the stand-ins log, when not beside themselves
        self.before_run = None  # the folder's snapshot as the last run began
        self.bin = os.path.join(self.root, "Bin")
        os.makedirs(self.bin)
        shutil.copyfile(ctx.program(arch_exe), self.path("Renewer.exe"))
        if port is not None:
            self.write("Bin/config.dat", b"127.0.0.1\n%d\n" % port)
        if version is not None:
            self.write("Bin/launcherVersion.txt", version)
        if launcher:
            ctx.standin(self.path("Bin/Portico.exe"))
        if installer:
            ctx.standin(self.path("Bin/Installer.exe"), "lockfolder")

    def path(self, rel):
        return os.path.join(self.root, *rel.split("/"))

    def write(self, rel, data):
        write_file(self.path(rel), data)

    def read(self, rel):
        return read_file(self.path(rel))

    def wait_until_gone(self, rel, timeout=30):
        wait_until_gone(self.path(rel), timeout)

    @property
    def trace_path(self):
        """Where the last run's Wine trace is written, as it runs."""
        return os.path.join(self.root, "..", os.path.basename(self.root) + ".trace")

    def run(self, lang="en_US.UTF-8", cwd=None, timeout=WINE_OUTPUT_TIMEOUT, wine_debug=None):
        """Runs Renewer in the game folder (or in `cwd`, another view of it);
        `wine_debug` replaces the usual WINEDEBUG channels."""
        trace = self.trace_path
        version_before = self.note_run_start()
        env = {"STANDIN_LOG_DIR": "Z:" + self.log_dir.replace("/", "\\")} if self.log_dir else {}
        if wine_debug:
            env["WINEDEBUG"] = wine_debug
        code = self.ctx.wine.run(["Renewer.exe"], cwd=cwd or self.root, lang=lang, trace_file=trace, env=env,
                                 timeout=timeout)
        return RunResult(code, ConsoleTrace(trace), version_before)

    def note_run_start(self):
        """Keeps the folder's snapshot as a run begins, for the checks after
        it; returns the version file's bytes then (None: not there)."""
        self.before_run = self.snapshot()
        return self.read("Bin/launcherVersion.txt")

    def launcher_starts(self, expect=True):
        return started_records(self.path("Bin/Portico.exe"), expect, log_dir=self.log_dir, wine=self.ctx.wine)

    def installer_starts(self, expect=True):
        return started_records(self.path("Bin/Installer.exe"), expect, log_dir=self.log_dir, wine=self.ctx.wine)

    def snapshot(self):
        return snapshot(self.root)

    def changed_files(self, before=None):
        """What changed in the folder since `before`, by default since the
        last run began."""
        if before is None and self.before_run is None:
            raise AssertionError("no snapshot to compare the folder with: no run began")
        return changed_files(self.before_run if before is None else before, self.snapshot())

    def files(self):
        """Every file in the game folder except the stand-ins' logs."""
        out = []
        for dirpath, _, names in os.walk(self.root):
            for n in names:
                rel = os.path.relpath(os.path.join(dirpath, n), self.root).replace(os.sep, "/")
                if not rel.endswith(".log"):
                    out.append(rel)
        return sorted(out)

    def windows_path(self):
        return "Z:" + self.root.replace("/", "\\")
