"""One update at a time per game folder: double-clicks, a second Installer,
a Renewer started while a package installs, a killed Renewer, and two game
folders updating side by side."""
import os
import time

from game import Game, RunResult, started_records
from harness import wait_until
from installer_cases import PACKAGE_NAME, game_with_real_installer, installer_folder
from renewer_cases import (PACKAGE, PACKAGE_PATH, RECORD, VERSION_PATH, case, expect, expect_equal, expect_updated,
                           request_bytes)
from scripted_server import ScriptedServer, ok
from wine_env import ConsoleTrace


def record_once(event):
    """The record, sent once `event()` is true: copies started together
    then overlap however slowly Wine starts them."""
    return [("wait", event)] + ok(RECORD)


class Started:
    """A Windows program started under Wine with a trace of its own."""

    def __init__(self, ctx, exe, cwd, trace_name, version_before=None):
        self.trace = os.path.join(ctx.state_dir, "cases", trace_name + ".trace")
        self.version_before = version_before
        self.proc = ctx.wine.start([exe], cwd=cwd, trace_file=self.trace)

    def finish(self, timeout=90):
        try:
            code = self.proc.wait(timeout=timeout)
        except Exception:
            self.proc.kill()
            self.proc.wait()
            raise
        return RunResult(code, ConsoleTrace(self.trace), self.version_before)


def start_renewer(game, tag):
    version_before = game.note_run_start()  # as Game.run does
    return Started(game.ctx, "Renewer.exe", game.root, os.path.basename(game.root) + "-" + tag, version_before)


def run_renewer(game, tag):
    return start_renewer(game, tag).finish()


def first_to_end(runs, timeout=60):
    return wait_until(lambda: next((run for run in runs if run.proc.poll() is not None), None), timeout,
                      "one of the programs to end", interval=0.05)


def report_requests(what, server):
    """The request count of a concurrent run, for the record of this change."""
    print("%s: %d requests %s" % (what, len(server.requests), server.paths))


def expect_stood_aside(result, reason, what, program="renewer"):
    """A copy that found the folder busy: exit 1 at once, nothing on screen,
    no key wait, and the reason in the debug output."""
    expect_equal(result.code, 1, what + ": exit code")
    expect_equal(result.trace.console_opened, 0, what + ": consoles opened")
    expect_equal(result.trace.writes, [], what + ": console text")
    expect(not result.trace.waited_for_key, what + ": waited for a key")
    expect_equal(result.trace.last_diagnosis(program), (program, "lock", reason), what + ": diagnosis")


@case
def lock_two_renewers_at_once(ctx):
    # The record waits until one of the two has ended: the one that stood aside.
    runs = []
    server = ScriptedServer({VERSION_PATH: record_once(lambda: any(r.proc.poll() is not None for r in runs)),
                             PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "double-click", port=server.port)
    with server:
        runs += [start_renewer(game, tag) for tag in ("first", "second")]
        results = [run.finish() for run in runs]
    report_requests("two Renewers in one folder", server)
    expect_equal(sorted(r.code for r in results), [0, 1], "exit codes")
    updater, bystander = sorted(results, key=lambda r: r.code)
    expect_stood_aside(bystander, "renewer-running", "the second Renewer")
    # One record, one package, one Installer.
    expect_updated(game, server, updater, b"1.0.4", "the Renewer at work")


@case
def lock_two_installers_at_once(ctx):
    # The package runs until the case lets it end.
    root, package = installer_folder(ctx, "inst-twice", package_script="hold")
    open(package + ".hold", "w").close()
    installer = os.path.join(root, "Bin", "Installer.exe")
    runs = [Started(ctx, installer, root, "inst-twice-" + tag) for tag in ("first", "second")]
    try:
        # The Installer that stands aside ends while the package still runs.
        first = first_to_end(runs)
        package_present = os.path.exists(package)
    finally:
        os.remove(package + ".hold")
        results = [run.finish() for run in runs]
    bystander = results[runs.index(first)]
    worker = results[1 - runs.index(first)]
    expect_stood_aside(bystander, "installer-running", "the second Installer", program="installer")
    expect(package_present, "the second Installer deleted the running package")
    expect_equal(worker.code, 0, "the Installer at work: exit code")
    expect_equal(worker.trace.last_diagnosis("installer"), None, "the Installer at work: diagnosis")
    expect_equal(len(started_records(package)), 1, "package starts")
    expect(not os.path.exists(package), "package left behind")


@case
def lock_renewer_while_installer_runs_package(ctx):
    # A package that works until the case lets it go on, then puts the new
    # launcher in place.
    game, server = game_with_real_installer(ctx, "installing", "hold\ncopyself Bin\\Portico.exe new")
    hold = game.path(PACKAGE_NAME + ".hold")
    open(hold, "w").close()
    with server:
        try:
            update = run_renewer(game, "update")
            expect_equal(update.code, 0, "update: exit code")
            # The version is recorded already, so without the lock this run would
            # start the old launcher in the middle of its replacement.
            during = run_renewer(game, "during")
            expect(game.read(PACKAGE_NAME) is not None, "the package had ended before the second run")
        finally:
            os.remove(hold)
        report_requests("a Renewer while Installer runs the package", server)
        expect_equal(len(server.requests), 2, "requests after the run during the install")
        game.wait_until_gone(PACKAGE_NAME)
        # Installer let go of the folder when it ended.
        after = run_renewer(game, "after")
    expect_stood_aside(during, "installer-running", "Renewer during the install")
    expect_equal(after.code, 0, "after the install: exit code")
    expect_equal(after.trace.console_opened, 0, "after the install: consoles opened")
    starts = game.launcher_starts()
    expect_equal([s[0] for s in starts], ["new"], "launcher starts")


@case
def lock_handed_over_to_installer(ctx):
    # An Installer that is slow to take the folder: Renewer keeps it until
    # Installer holds it, so by Renewer's exit Installer has left its mark,
    # and a Renewer started then finds the folder busy.
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "handover", port=server.port, installer=False)
    installer = game.path("Bin/Installer.exe")
    ctx.standin(installer, "sleep 1000\nlockfolder\nwrite Bin\\holds.txt yes\nhold")
    open(installer + ".hold", "w").close()
    try:
        with server:
            update = run_renewer(game, "update")
            held_at_exit = game.read("Bin/holds.txt")
            right_after = run_renewer(game, "right-after")
    finally:
        os.remove(installer + ".hold")
        ctx.wine.wait_until_ended("Installer.exe")
    expect_updated(game, server, update, b"1.0.4", "update")
    expect_equal(held_at_exit, b"yes", "Installer held the folder when Renewer exited")
    expect_stood_aside(right_after, "installer-running", "Renewer right after the update")
    expect_equal(game.launcher_starts(expect=False), [], "launcher starts")

    # An Installer that never takes the folder does not keep Renewer waiting.
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "handover-never", port=server.port, installer=False)
    ctx.standin(game.path("Bin/Installer.exe"), "exit 0")
    with server:
        update = run_renewer(game, "update")
    expect_updated(game, server, update, b"1.0.4", "Installer that never holds the folder")


@case
def lock_handover_waits_5_s_at_most(ctx):
    # An Installer that runs on but never takes the folder: Renewer waits for
    # it 5 s and no longer, then ends as after any update, while that
    # Installer still runs. The wait is counted from the package's request,
    # which came before it began.
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "handover-capped", port=server.port, installer=False)
    installer = game.path("Bin/Installer.exe")
    ctx.standin(installer, "hold")
    open(installer + ".hold", "w").close()
    try:
        with server:
            update = run_renewer(game, "update")
            ended = time.monotonic()
        installer_ran_on = bool(ctx.wine.running("Installer.exe"))
    finally:
        os.remove(installer + ".hold")
        ctx.wine.wait_until_ended("Installer.exe")
    expect_updated(game, server, update, b"1.0.4", "capped hand-over")
    expect(installer_ran_on, "Installer had ended before Renewer: the cap was not what ended the wait")
    waited = ended - server.request_times[-1]
    print("from the package's request to Renewer's end: %.1f s" % waited)
    # A hang check above, not a speed test: the cap is 5 s, the rest is room.
    expect(5.0 <= waited < 30.0, "Renewer ended %.1f s after the package's request" % waited)


@case
def lock_killed_renewer_does_not_block(ctx):
    server = ScriptedServer({VERSION_PATH: [("hang", 60)], PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "killed", port=server.port)
    with server:
        killed = start_renewer(game, "killed")
        try:
            wait_until(lambda: server.requests, 30, "the first Renewer's request")
            expect_equal(len(server.requests), 1, "the first Renewer's request")
            blocked = run_renewer(game, "blocked")
        finally:
            killed.proc.kill()
            killed.proc.wait()
        server.routes[VERSION_PATH] = ok(RECORD)
        after = run_renewer(game, "after")
    expect_stood_aside(blocked, "renewer-running", "Renewer beside the one killed later")
    expect_equal(after.code, 0, "after the kill: exit code")
    expect_equal(server.requests[1:], [request_bytes(VERSION_PATH), request_bytes(PACKAGE_PATH)],
                 "after the kill: requests")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", "after the kill: version file")
    expect_equal(len(game.installer_starts()), 1, "after the kill: Installer starts")


@case
def lock_one_folder_under_other_spellings(ctx):
    # While a Renewer holds the folder (its record never comes), Renewers
    # started in that folder through other spellings of it stand aside. A
    # stand-in starts each with that spelling as its current directory, as a
    # shortcut would; a probe started the same way shows the spelling arrived.
    server = ScriptedServer({VERSION_PATH: [("hang", 60)], PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "lock-spellings", port=server.port)
    folder = game.windows_path()
    spellings = [
        ("letter case", "startin", folder.upper()),
        ("trailing backslash", "startin", folder + "\\"),
        ("short 8.3 names", "startinshort", folder),
    ]
    ctx.standin(game.path("probe.exe"))
    starters = []
    for i, (_, command, spelling) in enumerate(spellings):
        starters.append(game.path("starter-%d.exe" % i))
        ctx.standin(starters[-1], "%s %s probe.exe\n%s %s Renewer.exe" % (command, spelling, command, spelling))
    with server:
        holder = start_renewer(game, "holder")
        try:
            wait_until(lambda: server.requests, 30, "the holder's request")
            expect_equal(len(server.requests), 1, "the holder's request")
            results = [Started(ctx, starter, game.root, "lock-spellings-%d" % i).finish()
                       for i, starter in enumerate(starters)]
        finally:
            holder.proc.kill()
            holder.proc.wait()
    probed = [line.split("\t")[2] for line in open(game.path("probe.exe.log"), encoding="utf-8").read().splitlines()]
    expect_equal(len(probed), len(spellings), "probe starts")
    for (what, _, spelling), starter, result, cwd in zip(spellings, starters, results, probed):
        # The directory the starter named (the short one as Windows spells it)...
        given = open(starter + ".log", encoding="utf-8").read().splitlines()[1].split(" ")[1]
        expect(given == spelling if what != "short 8.3 names" else "~" in given, what + ": started in %r" % given)
        # ... is the current directory the programs got, a trailing backslash aside.
        expect_equal(cwd, given.rstrip("\\"), what + ": the probe's current directory")
        expect_stood_aside(result, "renewer-running", what)
    expect_equal(len(server.requests), 1, "requests")


@case
def lock_two_game_folders_side_by_side(ctx):
    # Each record waits until both folders have asked for theirs.
    servers = []
    both_asked = lambda: all(server.requests for server in servers)  # noqa: E731
    servers += [ScriptedServer({VERSION_PATH: record_once(both_asked), PACKAGE_PATH: ok(PACKAGE)}) for _ in range(2)]
    games = [Game(ctx, "side-by-side-%d" % i, port=server.port) for i, server in enumerate(servers)]
    with servers[0], servers[1]:
        runs = [start_renewer(game, "run") for game in games]
        results = [run.finish() for run in runs]
    for i, (game, server, result) in enumerate(zip(games, servers, results)):
        report_requests("folder %d of two updating together" % i, server)
        expect_updated(game, server, result, b"1.0.4", "folder %d" % i)
