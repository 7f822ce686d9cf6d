"""Bin\\renewer.log, what a player sends to support: each run's lines, the
log's bound, and a log that cannot be written, which changes nothing."""
import hashlib
import os
import re
import subprocess
import time

from game import FileLock, Game
from harness import SkipCase, wait_until
from installer_cases import PACKAGE_NAME, game_with_real_installer
from messages import CONFIG_FAILED, UPDATE_FAILED
from renewer_cases import (PACKAGE, PACKAGE_PATH, RECORD, VERSION_PATH, case, expect, expect_equal, expect_failure,
                           expect_updated)
from scripted_server import ScriptedServer, ok
from wine_env import ConsoleTrace

LOG = "Bin/renewer.log"
FIRST_LINE = re.compile(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (renewer|installer) (\S+), pid (\d+), installed (.*)")
CURRENT_RECORD = b"latestVersion=1.0.3\r\nremoteLatestLauncherUrl=/launcher/setup.exe\r\n"


def log_lines(game):
    """The log's lines; every one must end in CR LF."""
    data = game.read(LOG) or b""
    expect(data == b"" or data.endswith(b"\r\n"), "the log ends inside a line: %r" % data[-80:])
    text = data.decode("ascii")
    expect("\n" not in text.replace("\r\n", ""), "a line end other than CR LF in the log")
    return text.split("\r\n")[:-1]


def runs_of(lines):
    """The log's runs: each a list of lines, from a first line to the next."""
    runs = []
    for line in lines:
        if FIRST_LINE.fullmatch(line):
            runs.append([])
        expect(runs, "a line before any run's first line: %r" % line)
        runs[-1].append(line)
    return runs


def program_lines(run, program):
    """The lines `program` wrote in a run where Renewer and Installer overlap,
    its first line first."""
    return [line for line in run if line.startswith(program + ": ") or
            (FIRST_LINE.fullmatch(line) and FIRST_LINE.fullmatch(line).group(2) == program)]


def expect_run(lines, program, installed, body, outcome, exit_code, what, ctx):
    """`lines` are one run of `program`: its first line naming the project's
    version and `installed` (or one of them, a tuple), then exactly `body`,
    then its outcome line."""
    first = FIRST_LINE.fullmatch(lines[0]) if lines else None
    expect(first is not None, what + ": first line %r" % lines[:1])
    expect_equal(first.group(2), program, what + ": program")
    expect(first.group(5) in (installed if isinstance(installed, tuple) else (installed,)),
           what + ": installed version %r" % first.group(5))
    if ctx.project_version:
        expect_equal(first.group(3), ctx.project_version, what + ": version")
    expect(abs(time.time() - time.mktime(time.strptime(first.group(1), "%Y-%m-%dT%H:%M:%SZ")) + time.timezone)
           < 600, what + ": the first line's time is not now in UTC: " + first.group(1))
    expect_equal(lines[1:], list(body) + ["%s: outcome %s, exit code %d" % (program, outcome, exit_code)],
                 what + ": lines")


class FolderHeld:
    """A stand-in holding the game folder as Installer does, so that Renewer
    stands aside: `with FolderHeld(ctx, game):`."""

    def __init__(self, ctx, game):
        self.ctx, self.game, self.holder = ctx, game, game.path("Bin/holder.exe")

    def __enter__(self):
        self.ctx.standin(self.holder, "lockfolder\nwrite Bin\\holds.txt yes\nhold")
        open(self.holder + ".hold", "w").close()
        self.proc = self.ctx.wine.start([self.holder], cwd=self.game.root)
        try:
            wait_until(lambda: self.game.read("Bin/holds.txt"), 30, "the stand-in to hold the folder")
        except AssertionError:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        os.remove(self.holder + ".hold")
        self.proc.wait(timeout=30)


def expect_logged_as_written(lines, trace, program, what):
    """Every diagnosis line the program wrote is in its lines, in order."""
    written = [d for d in trace.diagnoses if d.startswith(program + ": ")]
    expect_equal([line for line in lines if line in written], written, what + ": diagnosis lines in the log")


@case
def log_update_then_installer(ctx):
    # The package's exit code: the one fact about it nothing else records.
    # One other than 0 is a diagnosis line, 0 a note of the log's own.
    ends = {"exit 3": "installer: installer: package-exit-code: the package ran and ended with exit code 3 (0x3); "
                      "the new version stays recorded",
            "exit 0": "installer: package ended with exit code 0"}
    for script, ended in ends.items():
        game, server = game_with_real_installer(ctx, "log-update", script)
        with server:
            result = game.run()
            game.wait_until_gone(PACKAGE_NAME)
        expect_equal(result.code, 0, script + ": exit code")

        def installer_ended():
            lines = log_lines(game)
            return lines if any(line.startswith("installer: outcome ") for line in lines) else None
        lines = wait_until(installer_ended, 30, "Installer's last line in the log")
        # Renewer and Installer overlap around the hand-over: their lines may
        # interleave, but Renewer's run begins first and each program's lines
        # keep their order.
        runs = runs_of(lines)
        expect_equal([FIRST_LINE.fullmatch(run[0]).group(2) for run in runs], ["renewer", "installer"],
                     script + ": runs")
        here = "http://127.0.0.1:%d" % server.port
        expect_run(program_lines(lines, "renewer"), "renewer", "1.0.3",
                   ["renewer: record from %s/remoteLauncherVersion.config" % here, "renewer: record names 1.0.4",
                    "renewer: package from %s/launcher/setup.exe" % here], "updated", 0, script + ": Renewer", ctx)
        # Installer names what launcherVersion.txt holds as it starts: Renewer
        # records the new version while Installer starts, so either may be
        # there (and, at the moment the file is rewritten, none).
        expect_run(program_lines(lines, "installer"), "installer", ("1.0.4", "1.0.3", "(none)"),
                   ["installer: package started", ended, "installer: package removed"], "updated", 0,
                   script + ": Installer", ctx)
        expect_logged_as_written(lines, ConsoleTrace(game.trace_path), "installer", script + ": Installer")
        renewer_pid = int(FIRST_LINE.fullmatch(runs[0][0]).group(4))
        installer_pid = int(FIRST_LINE.fullmatch(runs[1][0]).group(4))
        expect(renewer_pid != installer_pid, script + ": one process number for both programs")


@case
def log_failures_name_their_reasons(ctx):
    wrong_sha = hashlib.sha256(PACKAGE + b"x").hexdigest()
    # (what, config.dat, record, console message, the run's lines between its
    # first and its last, the outcome)
    cases = [
        ("configuration failure", b"127.0.0.1\n0\n", RECORD, CONFIG_FAILED,
         ["renewer: config: config-unusable: config.dat names no usable host and port"], "config-unusable"),
        ("a checked download that fails", None, RECORD + b"remoteLatestLauncherSha256=%s\n" % wrong_sha.encode(),
         UPDATE_FAILED,
         ["renewer: record from HERE/remoteLauncherVersion.config", "renewer: record names 1.0.4",
          "renewer: package from HERE/launcher/setup.exe",
          "renewer: package: package-hash-mismatch: the package's SHA-256 differs from the record's"],
         "package-hash-mismatch"),
    ]
    for what, config, record, message, body, outcome in cases:
        server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(PACKAGE)})
        game = Game(ctx, "log-failure", port=server.port)
        if config is not None:
            game.write("Bin/config.dat", config)
        with server:
            result = game.run()
        expect_failure(game, result, message, what, *outcome_group(body))
        here = "http://127.0.0.1:%d" % server.port
        lines = log_lines(game)
        expect_run(lines, "renewer", "1.0.3", [line.replace("HERE", here) for line in body], outcome, 1, what, ctx)
        expect_logged_as_written(lines, result.trace, "renewer", what)


def outcome_group(body):
    """(group, reason) of the diagnosis line that ends `body`."""
    return tuple(body[-1].split(": ")[1:3])


@case
def log_stand_aside_is_one_line(ctx):
    game = Game(ctx, "log-aside", port=1)
    with FolderHeld(ctx, game):
        result = game.run()
    expect_equal(result.code, 1, "exit code")
    lines = log_lines(game)
    expect_equal(len(lines), 1, "lines: %r" % lines)
    m = re.fullmatch(r"(renewer: lock: installer-running: Installer is installing a package in this game folder); "
                     r"stood aside at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ, pid \d+, exit code 1", lines[0])
    expect(m is not None, "the line of a Renewer that stood aside: %r" % lines[0])
    expect_equal([m.group(1)], result.trace.diagnoses, "the diagnosis line, as written")
    # Not a run of its own: the next run's lines follow it.
    server = ScriptedServer({VERSION_PATH: ok(CURRENT_RECORD)})
    game.write("Bin/config.dat", b"127.0.0.1\n%d\n" % server.port)
    with server:
        expect_equal(game.run().code, 0, "the next run: exit code")
    runs = runs_of(log_lines(game)[1:])
    expect_equal(len(runs), 1, "runs after the line")
    expect_run(runs[0], "renewer", "1.0.3",
               ["renewer: record from http://127.0.0.1:%d/remoteLauncherVersion.config" % server.port,
                "renewer: record names 1.0.3"], "current", 0, "the next run", ctx)


@case
def log_shows_no_query_or_user_info(ctx):
    secrets = (b"SECRET-TOKEN", b"SECRET-SIG", b"player", b"SECRET-PASSWORD")
    record = b"latestVersion=1.0.4\r\nremoteLatestLauncherUrl=/launcher/setup.exe?sig=SECRET-SIG\r\n"
    server = ScriptedServer({VERSION_PATH + "?token=SECRET-TOKEN": ok(record),
                             PACKAGE_PATH + "?sig=SECRET-SIG": ok(PACKAGE)})
    game = Game(ctx, "log-private", port=None)
    here = "http://127.0.0.1:%d" % server.port
    with server:
        game.write("Bin/config.dat", b"%s%s?token=SECRET-TOKEN\r\n" % (here.encode(), VERSION_PATH.encode()))
        updated = game.run()
        expect_updated(game, None, updated, b"1.0.4", "query strings")
        # User info is refused in a record URL; the log still shows what was
        # refused, without it.
        game.write("Bin/config.dat", b"http://player:SECRET-PASSWORD@127.0.0.1:%d%s?token=SECRET-TOKEN\r\n"
                   % (server.port, VERSION_PATH.encode()))
        refused = game.run()
    expect_failure(game, refused, CONFIG_FAILED, "user info", "config", "record-url-malformed")
    runs = runs_of(log_lines(game))
    expect_equal(len(runs), 2, "runs")
    expect_equal(runs[0][1:4], ["renewer: record from %s/remoteLauncherVersion.config?..." % here,
                                "renewer: record names 1.0.4",
                                "renewer: package from %s/launcher/setup.exe?..." % here], "the update's lines")
    expect_equal(runs[1][1], "renewer: record from http://...@127.0.0.1:%d/remoteLauncherVersion.config?..."
                 % server.port, "the refused URL")
    log = game.read(LOG)
    for secret in secrets:
        expect(secret not in log, "%r is in the log" % secret)
        for trace in (updated.trace, refused.trace):
            expect(all(secret.decode() not in d for d in trace.diagnoses), "%r is in the debug output" % secret)


def synthetic_runs(count):
    """Whole runs of varied lengths, as earlier runs left them, numbered."""
    runs = []
    for i in range(count):
        lines = ["2026-01-01T00:00:00Z renewer 1.0.0, pid %d, installed 1.0.3" % i,
                 "renewer: connection attempt 1: connect-failed: the connection failed (Winsock error 10061)",
                 "renewer: outcome current, exit code 0"]
        runs.append("".join(line + "\r\n" for line in lines[:1 + i % 3] + lines[2:]).encode())
    return runs


@case
def log_trimmed_to_whole_runs(ctx):
    runs = synthetic_runs(1300)
    old = b"".join(runs)
    expect(192 * 1024 < len(old) < 256 * 1024, "the old log's size %d" % len(old))
    # A last line cut short, as a write that failed leaves it.
    old += b"2026-01-02T00:00:00Z renewer 1.0.0, pid 9999, insta"

    server = ScriptedServer({VERSION_PATH: ok(CURRENT_RECORD)})
    game = Game(ctx, "log-trim", port=server.port)
    game.write(LOG, old)
    # A Renewer without the folder only appends, after a line end of its own.
    with FolderHeld(ctx, game):
        expect_equal(game.run().code, 1, "aside: exit code")
    log = game.read(LOG)
    expect(log.startswith(old + b"\r\nrenewer: lock: installer-running: "), "aside: the log was not only appended to")
    expect_equal(log.count(b"\r\n"), old.count(b"\r\n") + 2, "aside: lines")
    # Ended now, the cut-short line begins a run the aside line belongs to.
    runs.append(log[len(b"".join(runs)):])
    kept = []
    for run in reversed(runs):
        if sum(map(len, kept)) + len(run) > 64 * 1024:
            break
        kept.insert(0, run)

    with server:
        result = game.run()
    expect_equal(result.code, 0, "exit code")
    log = game.read(LOG)
    expect(log.startswith(b"".join(kept)), "the newest whole runs were not kept")
    new_run = log[len(b"".join(kept)):].decode("ascii").split("\r\n")[:-1]
    expect_run(new_run, "renewer", "1.0.3",
               ["renewer: record from http://127.0.0.1:%d/remoteLauncherVersion.config" % server.port,
                "renewer: record names 1.0.3"], "current", 0, "the new run", ctx)
    expect_equal(result.trace.diagnoses, [], "diagnoses")
    expect_equal([f for f in os.listdir(game.bin) if f.endswith(".tmp")], [], "temporary files")


@case
def log_full_takes_no_more_lines(ctx):
    # At the bound a program without the folder appends nothing, and the
    # next run that holds the folder cuts the log back.
    # 20 bytes short of the bound: less than the line a Renewer that stands
    # aside would write.
    full = b"".join(synthetic_runs(4000))[:200 * 1024]
    full = full[:full.rindex(b"\r\n") + 2]
    filler = 256 * 1024 - 20 - len(full)
    full += b"#" * (filler - 2) + b"\r\n"
    server = ScriptedServer({VERSION_PATH: ok(CURRENT_RECORD)})
    game = Game(ctx, "log-full", port=server.port)
    game.write(LOG, full)
    with FolderHeld(ctx, game):
        aside = game.run()
    expect_equal(aside.code, 1, "aside: exit code")
    expect_equal(game.read(LOG), full, "a full log was appended to")
    expect_equal([d.split(": ")[2] for d in aside.trace.diagnoses], ["installer-running"], "aside: diagnoses")
    with server:
        expect_equal(game.run().code, 0, "the next run: exit code")
    expect(len(game.read(LOG)) < 66 * 1024, "not cut back: %d bytes" % len(game.read(LOG)))


def expect_update_despite_log(ctx, game, server, what, error):
    """The update completes as without a log: Renewer's and Installer's
    runs, one diagnosis line each about the log, and the log unchanged."""
    before = game.read(LOG)
    with server:
        began = time.monotonic()
        result = game.run()
        took = time.monotonic() - began
        game.wait_until_gone(PACKAGE_NAME)
    expect_equal(result.code, 0, what + ": exit code")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", what + ": version file")
    expect_equal(game.read("Bin/installed.txt"), b"1.0.4", what + ": the package's work")
    expect(not result.trace.waited_for_key, what + ": waited for a key")
    # No wait for the log: its holder keeps it for 60 s, and a wait for a
    # held file would give up only after 10 s.
    expect(took < 9, what + ": took %.1f s" % took)

    def installer_lines():  # Installer runs on after Renewer, into the same trace
        lines = [d for d in ConsoleTrace(game.trace_path).diagnoses if d.startswith("installer: ")]
        return lines if lines else None
    wanted = "file: log-unwritable: renewer.log cannot be opened or written (error %d); the run goes on without it" \
        % error
    expect_equal(wait_until(installer_lines, 30, "Installer's diagnosis line"), ["installer: " + wanted],
                 what + ": Installer's diagnoses")
    expect_equal([d for d in result.trace.diagnoses if d.startswith("renewer: ")], ["renewer: " + wanted],
                 what + ": Renewer's diagnoses")
    expect_equal(game.read(LOG), before, what + ": log")


@case
def log_unwritable_changes_nothing(ctx):
    package_script = "write Bin\\installed.txt 1.0.4"
    # Held open by another program that shares nothing.
    game, server = game_with_real_installer(ctx, "log-held", package_script)
    game.write(LOG, b"")
    with FileLock(ctx, game.root, "Bin\\renewer.log"):
        expect_update_despite_log(ctx, game, server, "held", 32)
    # Read-only. (Under Wine as root a file without write permission is
    # written all the same; an immutable one is not.)
    log = os.path.join(ctx.state_dir, "cases", "log-read-only", *LOG.split("/"))
    subprocess.run(["chattr", "-i", log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # an earlier run's
    game, server = game_with_real_installer(ctx, "log-read-only", package_script)
    game.write(LOG, b"2026-01-01T00:00:00Z renewer 1.0.0, pid 1, installed 1.0.3\r\n")
    done = subprocess.run(["chattr", "+i", log], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise SkipCase("cannot make a file immutable here (%s); the read-only log needs root and chattr"
                       % done.stdout.decode().strip())
    try:
        expect_update_despite_log(ctx, game, server, "read-only", 5)
    finally:
        subprocess.run(["chattr", "-i", log])
