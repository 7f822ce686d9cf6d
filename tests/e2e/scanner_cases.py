"""A player's PC as it is: security software that holds every new file in the
game folder for a moment (a stand-in scanner under the same Wine)."""
import os

from game import started_records
from harness import TimedOut, wait_until
from installer_cases import PACKAGE_NAME, game_with_real_installer
from messages import UPDATE_FAILED
from renewer_cases import OLD_PACKAGE, PACKAGE_PATH, case, expect, expect_equal, expect_failure, expect_nothing_lost


class Scanner:
    """A stand-in scanner in `folder` that holds each file that appears or
    changes there (or in its Bin) for `ms` milliseconds, reading and sharing
    read and write but not delete: `with Scanner(...) as scanner:`."""

    def __init__(self, ctx, folder, ms):
        self.ctx, self.exe = ctx, os.path.join(folder, "scanner.exe")
        ctx.standin(self.exe, "scan %d" % ms)

    def __enter__(self):
        open(self.exe + ".hold", "w").close()
        self.proc = self.ctx.wine.start([self.exe], cwd=os.path.dirname(self.exe))
        try:
            wait_until(lambda: b"scanning" in self._log(), 30, "the scanner to start")
        except TimedOut:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        os.remove(self.exe + ".hold")
        self.proc.wait(timeout=30)

    def _log(self):
        log = self.exe + ".log"
        return open(log, "rb").read() if os.path.exists(log) else b""

    def held(self):
        return [line[5:].decode() for line in self._log().splitlines() if line.startswith(b"held ")]


def scanned_game(ctx, name):
    """A game with the real Installer whose package (a stand-in that exits)
    arrives in two halves 0.5 s apart, so the scanner sees the download
    before it is renamed, as a real scanner, told of every new file, would."""
    game, server = game_with_real_installer(ctx, name, "exit 0")
    reply = server.routes[PACKAGE_PATH][0][1]
    half = len(reply) // 2
    server.routes[PACKAGE_PATH] = [("send", reply[:half]), ("sleep", 0.5), ("send", reply[half:])]
    return game, server


@case
def scanner_holds_new_files(ctx):
    # Each hold of 1.5 s meets the rename of the download, the version file's
    # write and Installer's delete of the package: all are waited out.
    game, server = scanned_game(ctx, "scanned")
    with Scanner(ctx, game.root, 1500) as scanner, server:
        result = game.run()
        expect_equal(result.code, 0, "exit code")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", "version file")
        game.wait_until_gone(PACKAGE_NAME)
        held = scanner.held()
    expect("tempKestrova2013New.exe.part" in held and PACKAGE_NAME in held, "files the scanner held: %r" % held)
    expect_equal(len(started_records(game.path(PACKAGE_NAME))), 1, "package starts")
    expect(not result.trace.waited_for_key, "waited for a key")
    # Every line the run wrote says what it waited for; the rename did wait.
    waits = [d for d in result.trace.diagnoses if d.startswith("renewer: ")]
    expect(all(" waited " in d for d in waits), "diagnoses %r" % waits)
    expect(any(d.startswith("renewer: file: waited ") and d.endswith(" ms for .\\" + PACKAGE_NAME)
               for d in waits), "no wait for the rename: %r" % waits)


@case
def scanner_holding_past_the_bound(ctx):
    # A hold longer than Renewer waits (10 s): the old failure, nothing lost.
    game, server = scanned_game(ctx, "scanned-long")
    game.write(PACKAGE_NAME, OLD_PACKAGE)
    with Scanner(ctx, game.root, 14000), server:
        result = game.run()
    expect_failure(game, result, UPDATE_FAILED, "held too long", "package", "package-rename-failed")
    expect_nothing_lost(game, "held too long")
