"""Package integrity named in the record, and faults of the server and the disk:
none may leave the game folder worse than it was."""
import hashlib
import os
import re
import shutil
import subprocess
import time

from game import FileLock, Game
from installer_cases import PACKAGE_NAME, game_with_real_installer
from harness import SkipCase
from messages import CONFIG_FAILED, UPDATE_FAILED
from renewer_cases import (OLD_PACKAGE, PACKAGE, PACKAGE_PATH, RECORD, VERSION_PATH, case, expect, expect_equal,
                           expect_failure, expect_nothing_lost, expect_reason, expect_updated,
                           failed_update_over_earlier_package, request_bytes)
from scripted_server import ScriptedServer, ok

SHA = hashlib.sha256(PACKAGE).hexdigest()


def integrity_record(extra):
    return RECORD + extra.encode()


@case
def integrity_accepts_matching_package(ctx):
    records = {
        "size and lower-case hash": "remoteLatestLauncherSize=%d\nremoteLatestLauncherSha256=%s\n" % (len(PACKAGE), SHA),
        "upper-case hash only": "remoteLatestLauncherSha256=%s\n" % SHA.upper(),
        "size only, no Content-Length": "remoteLatestLauncherSize=%d\n" % len(PACKAGE),
        "keys after 1,100 bytes of notes": "#" * 1100 + "\nremoteLatestLauncherSize=%d\n"
                                           "remoteLatestLauncherSha256=%s\n" % (len(PACKAGE), SHA),
    }
    for what, extra in records.items():
        record = integrity_record(extra)
        reply = ok(PACKAGE, content_length="Content-Length" not in what)
        server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: reply})
        game = Game(ctx, "integrity-ok", port=server.port)
        with server:
            result = game.run()
        expect_updated(game, server, result, b"1.0.4", what)


@case
def integrity_refuses_other_packages(ctx):
    wrong_sha = hashlib.sha256(PACKAGE + b"x").hexdigest()
    # Notes above the package keys, past the first 1024 bytes and behind a
    # NUL, must not switch the checks off.
    notes = b"# changelog\n" + b"\0" + b"- fixed things\n" * 80
    # (what, record lines, package reply, whether the package is requested at all, group, reason)
    cases = [
        ("wrong hash", "remoteLatestLauncherSha256=%s\n" % wrong_sha, ok(PACKAGE), True,
         "package", "package-hash-mismatch"),
        ("size one short", "remoteLatestLauncherSize=%d\n" % (len(PACKAGE) - 1), ok(PACKAGE), True,
         "reply", "length-disagrees"),
        ("size one short, no Content-Length", "remoteLatestLauncherSize=%d\n" % (len(PACKAGE) - 1),
         ok(PACKAGE, content_length=False), True, "reply", "body-past-named-size"),
        ("size one over, no Content-Length", "remoteLatestLauncherSize=%d\n" % (len(PACKAGE) + 1),
         ok(PACKAGE, content_length=False), True, "reply", "closed-short"),
        ("right size, wrong hash", "remoteLatestLauncherSize=%d\nremoteLatestLauncherSha256=%s\n"
         % (len(PACKAGE), wrong_sha), ok(PACKAGE), True, "package", "package-hash-mismatch"),
        ("malformed size", "remoteLatestLauncherSize=300k\n", ok(PACKAGE), False, "record", "package-key-malformed"),
        ("hash of 63 digits", "remoteLatestLauncherSha256=%s\n" % SHA[:63], ok(PACKAGE), False,
         "record", "package-key-malformed"),
        ("hash with a non-hex digit", "remoteLatestLauncherSha256=%s\n" % (SHA[:63] + "g"), ok(PACKAGE), False,
         "record", "package-key-malformed"),
        ("hash key without value", "remoteLatestLauncherSha256=\n", ok(PACKAGE), False,
         "record", "package-key-malformed"),
        ("keys after 1,100 bytes of notes", notes.decode("latin-1") + "remoteLatestLauncherSize=%d\n"
         "remoteLatestLauncherSha256=%s\n" % (len(PACKAGE), SHA), ok(PACKAGE[:1000]), True,
         "reply", "length-disagrees"),
        ("wrong hash after the notes", notes.decode("latin-1") + "remoteLatestLauncherSha256=%s\n" % wrong_sha,
         ok(PACKAGE), True, "package", "package-hash-mismatch"),
    ]
    for what, extra, reply, requested, stage, reason in cases:
        record = RECORD + extra.encode("latin-1")
        game, server = failed_update_over_earlier_package(ctx, "integrity-bad", record, reply, what, stage, reason)
        # A body that ended short is tried again, from zero: without a hash
        # nothing proves two pieces belong together.
        asked = 4 if reason == "closed-short" else 1 if requested else 0
        wanted = [request_bytes(VERSION_PATH)] + [request_bytes(PACKAGE_PATH)] * asked
        expect_equal(server.requests, wanted, what + ": requests")
        # The earlier package stays byte for byte: a download that fails a
        # check never takes its name.
        expect_nothing_lost(game, what)


@case
def hostile_host_does_not_resolve(ctx):
    game = Game(ctx, "unresolvable", port=None)
    game.write("Bin/config.dat", b"no-such-host.invalid\n80\n")
    began = time.monotonic()
    result = game.run()
    expect_failure(game, result, CONFIG_FAILED, "unresolvable host", "connection", "host-not-found")
    expect(time.monotonic() - began < 60, "the lookup did not end")


def _mount_tmpfs(path, size):
    os.makedirs(path, exist_ok=True)
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s" % size, "tmpfs", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise SkipCase("cannot mount a small tmpfs here (%s); the full-disk case needs root and "
                       "mount rights" % done.stdout.decode().strip())


def _mounted(path):
    """Whether something is mounted at `path`. (os.path.ismount cannot see a
    bind mount of a folder of the same file system.)"""
    with open("/proc/self/mounts") as f:
        return any(line.split()[1] == path for line in f)


class ReadOnlyView:
    """`source` seen read-only at `view`, as a standard account sees a game
    under Program Files: a read-only bind mount (needs root)."""

    def __init__(self, source, view):
        self.source, self.view = source, view

    def __enter__(self):
        for _ in range(5):  # a view mounted twice by an interrupted run comes off in turns
            if not _mounted(self.view):
                break
            subprocess.run(["umount", "-l", self.view])
        os.makedirs(self.view, exist_ok=True)
        for args in (["mount", "--bind", self.source, self.view], ["mount", "-o", "remount,bind,ro", self.view]):
            done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if done.returncode != 0:
                self.__exit__()
                raise SkipCase("cannot make a read-only bind mount here (%s); the read-only game folder case "
                               "needs root and mount rights" % done.stdout.decode().strip())
        return self

    def __exit__(self, *exc):
        # Lazily: Wine's server may still hold the folder as a finished
        # program's current directory for a moment.
        for _ in range(5):  # a view mounted twice by an interrupted run comes off in turns
            if not _mounted(self.view):
                break
            subprocess.run(["umount", "-l", self.view])


@case
def read_only_game_folder(ctx):
    # The record is read into memory, so a current launcher starts from a
    # folder nobody may write to; an update needs the folder and fails cleanly.
    records = {"current": b"latestVersion=1.0.3\nremoteLatestLauncherUrl=/launcher/setup.exe\n", "update": RECORD}
    for what, record in records.items():
        server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(PACKAGE)})
        game = Game(ctx, "read-only", port=server.port)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        game.log_dir = ctx.fresh_dir("read-only-logs")
        before = {f: game.read(f) for f in game.files()}
        with ReadOnlyView(game.root, os.path.join(ctx.state_dir, "cases", "read-only-view")) as view, server:
            began = time.monotonic()
            result = game.run(cwd=view.view)
            took = time.monotonic() - began
        expect_equal({f: game.read(f) for f in game.files()}, before, what + ": files")
        if what == "current":
            expect_equal(result.code, 0, what + ": exit code")
            expect_equal(result.trace.console_opened, 0, what + ": consoles opened")
            expect_equal(len(game.launcher_starts()), 1, what + ": launcher starts")
            expect_equal(result.trace.diagnoses, [], what + ": diagnoses")
        else:
            expect_failure(game, result, UPDATE_FAILED, what, "package", "scratch-file-failed")
            expect_equal(game.installer_starts(expect=False), [], what + ": Installer starts")
            # Before the package is asked for, and at once: a folder that
            # refuses new files is no passing hold to wait out (10 s).
            expect_equal(server.requests, [request_bytes(VERSION_PATH)], what + ": requests")
            expect(took < 8, what + ": took %.1f s" % took)


@case
def disk_full_during_download(ctx):
    mount = os.path.join(ctx.state_dir, "cases", "full-disk")
    if os.path.ismount(mount):
        subprocess.run(["umount", mount])
    shutil.rmtree(mount, ignore_errors=True)
    _mount_tmpfs(mount, "128k")  # room for the small files, not for the package
    try:
        os.makedirs(os.path.join(mount, "Bin"))
        server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
        for rel, data in (("Bin/config.dat", b"127.0.0.1\n%d\n" % server.port),
                          ("Bin/launcherVersion.txt", b"1.0.3"), ("tempKestrova2013New.exe", OLD_PACKAGE)):
            with open(os.path.join(mount, rel), "wb") as f:
                f.write(data)
        trace = os.path.join(ctx.state_dir, "cases", "full-disk.trace")
        with server:
            code = ctx.wine.run([ctx.program("Renewer.exe")], cwd=mount, trace_file=trace)
        from wine_env import ConsoleTrace
        console = ConsoleTrace(trace)
        expect_equal(code, 1, "exit code")
        expect_equal(console.writes[-1], UPDATE_FAILED, "last message")
        expect_reason(console, "package", "scratch-write-failed", "full disk")
        expect_equal(sorted(os.listdir(mount)), ["Bin", "tempKestrova2013New.exe"], "files")
        expect_equal(open(os.path.join(mount, "tempKestrova2013New.exe"), "rb").read(), OLD_PACKAGE, "package")
        expect_equal(open(os.path.join(mount, "Bin/launcherVersion.txt"), "rb").read(), b"1.0.3", "version")
    finally:
        subprocess.run(["umount", mount])


@case
def disk_version_file_cannot_be_written(ctx):
    # Held open by another process that shares nothing, the version file can be
    # neither read (so an update runs) nor rewritten afterwards. (Under Wine as
    # root a read-only file can still be written, so a lock stands in for it.)
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "locked-version", port=server.port)
    with FileLock(ctx, game.root, "Bin\\launcherVersion.txt"), server:
        result = game.run()
    # Installer already has the package; the next run fetches it again.
    expect_failure(game, result, UPDATE_FAILED, "version file not writable", "after-download", "version-write-failed")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", "version file")
    expect_equal(len(game.installer_starts()), 1, "Installer starts")


@case
def disk_package_from_earlier_run_locked_or_read_only(ctx):
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    with server:
        # Held open by another process that shares nothing: it cannot be
        # replaced, and it must not be damaged.
        game = Game(ctx, "locked-package", port=server.port)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        with FileLock(ctx, game.root, "tempKestrova2013New.exe"):
            result = game.run()
        expect_failure(game, result, UPDATE_FAILED, "locked package", "package", "package-rename-failed")
        expect_nothing_lost(game, "locked package")

        # Read-only: the file is Renewer's own download, so it is replaced.
        game = Game(ctx, "ro-package", port=server.port)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        os.chmod(game.path("tempKestrova2013New.exe"), 0o444)
        result = game.run()
        expect_equal(result.code, 0, "read-only package: exit code")
        expect_equal(game.read("tempKestrova2013New.exe"), PACKAGE, "read-only package: replaced")
        expect_equal(len(game.installer_starts()), 1, "read-only package: Installer starts")


# Wine's relay trace (+relay) of the calls that decide where DLLs come from,
# and its loader's (+loaddll) word on each module loaded, which names a
# process's own program first. +pid puts the process first on every line.
_RELAY_OR_LOAD = re.compile(r'^([0-9a-f]+):[0-9a-f]+:(?:Call [\w.]+\.(SetDefaultDllDirectories|LoadLibrary\w*)'
                            r'\((.*)\) ret=|trace:loaddll:\w+ Loaded L"([^"]*)")')
DLL_TRACE = "+pid,+relay,+loaddll,+debugstr"


def library_calls(trace):
    """program file name -> its calls of SetDefaultDllDirectories and
    LoadLibrary*, in order, as (function, arguments), from a trace of
    DLL_TRACE's channels."""
    programs, calls = {}, {}
    with open(trace, "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            m = _RELAY_OR_LOAD.match(line)
            if not m:
                continue
            pid, function, arguments, loaded = m.groups()
            if loaded is not None:
                programs.setdefault(pid, loaded.split("\\")[-1])
            else:
                calls.setdefault(pid, []).append((function, arguments))
    return {programs.get(pid, pid): made for pid, made in calls.items()}


@case
def dll_search_limited_before_any_load(ctx):
    # A system DLL loaded by its full path still loads its own dependencies
    # by name, and Windows looks for those in the program's folder first
    # unless told otherwise. Each program tells it, first thing: in each,
    # SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) comes before
    # the first LoadLibrary. The runs load libraries (bcrypt for the hash,
    # user32 to go input-idle), so a call made too late shows.
    game, server = game_with_real_installer(ctx, "dll-search", "exit 0", hashed=True)
    with server:
        result = game.run(wine_debug=DLL_TRACE)
        expect_equal(result.code, 0, "Renewer's exit code")
        game.wait_until_gone(PACKAGE_NAME)
    ctx.wine.wait_until_ended("Installer.exe")
    traces = [game.trace_path]

    folder = ctx.fresh_dir("dll-search-publisher")
    shutil.copyfile(ctx.program("RenewerPublish.exe"), os.path.join(folder, "RenewerPublish.exe"))
    traces.append(os.path.join(folder, "keygen.trace"))
    code = ctx.wine.run(["RenewerPublish.exe", "keygen", "private.pem", "public.pem"], cwd=folder,
                        trace_file=traces[-1], env={"WINEDEBUG": DLL_TRACE})
    expect_equal(code, 0, "RenewerPublish keygen's exit code")

    calls = {}
    for trace in traces:
        calls.update(library_calls(trace))
    for program in ("Renewer.exe", "Installer.exe", "RenewerPublish.exe"):
        made = calls.get(program, [])
        expect(made[:1] == [("SetDefaultDllDirectories", "00000800")],
               "%s: the first of its calls: %r" % (program, made[:3]))
        expect(any(function.startswith("LoadLibrary") for function, _ in made[1:]),
               "%s loaded no library after it: the run shows nothing (%r)" % (program, made))
    for trace in traces:  # tens of megabytes each; kept only when the case fails
        os.remove(trace)
