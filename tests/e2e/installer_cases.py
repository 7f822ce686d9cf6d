"""End-to-end cases of Installer.exe under Wine, and the whole update cycle."""
import hashlib
import os
import shutil
import struct

from game import FileLock, Game, started_records
from harness import wait_until
from renewer_cases import RECORD, VERSION_PATH, PACKAGE_PATH, case, expect, expect_equal, request_bytes
from scripted_server import ScriptedServer, ok
from wine_env import ConsoleTrace

PACKAGE_NAME = "tempKestrova2013New.exe"


def installer_folder(ctx, name, package_script=None, package_bytes=None):
    """A game folder with the real Installer in Bin and, optionally, a package."""
    root = ctx.fresh_dir(name)
    os.makedirs(os.path.join(root, "Bin"))
    shutil.copyfile(ctx.program("Installer.exe"), os.path.join(root, "Bin", "Installer.exe"))
    package = os.path.join(root, PACKAGE_NAME)
    if package_script is not None:
        ctx.standin(package, package_script)
    elif package_bytes is not None:
        with open(package, "wb") as f:
            f.write(package_bytes)
    return root, package


def run_installer(ctx, root, cwd=None, args=(), reason=None):
    """Runs Installer; returns its exit code. `reason` is the failure it must
    report (one of the installer group's), None when it must report none."""
    trace = root + ".trace"
    code = ctx.wine.run([os.path.join(root, "Bin", "Installer.exe")] + list(args), cwd=cwd or root, trace_file=trace)
    expected = ("installer", "installer", reason) if reason else None
    expect_equal(ConsoleTrace(trace).last_diagnosis("installer"), expected, "Installer's diagnosis")
    return code


@case
def installer_without_package(ctx):
    # Renewer names the package just before it starts Installer: one that is
    # not there was taken away, as security software does.
    root, package = installer_folder(ctx, "inst-none")
    expect_equal(run_installer(ctx, root, reason="package-blocked"), 1, "exit code")
    expect_equal(sorted(os.listdir(root)), ["Bin"], "files")
    # Started from its own folder, it looks in that current directory, not
    # beside the game's package.
    root, package = installer_folder(ctx, "inst-other-dir", package_script="exit 0")
    expect_equal(run_installer(ctx, root, cwd=os.path.join(root, "Bin"), reason="package-blocked"), 1,
                 "exit code from Bin")
    expect(os.path.exists(package), "package deleted")
    expect_equal(started_records(package, expect=False, wine=ctx.wine), [], "package started")


@case
def installer_runs_package_and_deletes_it(ctx):
    root, package = installer_folder(ctx, "inst-runs", package_script="exit 3")
    # Arguments that are none of Renewer's are ignored; the package gets none.
    # Its exit code is noted, nothing more.
    expect_equal(run_installer(ctx, root, args=["--ignored", "x"], reason="package-exit-code"), 0, "exit code")
    starts = started_records(package)
    expect_equal(len(starts), 1, "package starts")
    expect_equal(starts[0][1], ".\\" + PACKAGE_NAME, "package command line")
    expect_equal(starts[0][2].lower(), ("Z:" + root.replace("/", "\\")).lower(), "package directory")
    expect(not os.path.exists(package), "package left behind after a non-zero exit")


@case
def installer_refuses_unstartable_package(ctx):
    packages = {
        "empty": b"",
        "error page": b"<html><body>502 Bad Gateway</body></html>\n",
    }
    for what, content in packages.items():
        root, package = installer_folder(ctx, "inst-bad", package_bytes=content)
        expect_equal(run_installer(ctx, root, reason="package-start-failed"), 1, what + ": exit code")
        expect_equal(open(package, "rb").read(), content, what + ": package file")


@case
def installer_package_locked_by_another_process(ctx):
    root, package = installer_folder(ctx, "inst-locked", package_script="exit 0")
    with FileLock(ctx, root, PACKAGE_NAME):
        expect_equal(run_installer(ctx, root, reason="package-missing"), 1, "exit code")
    expect(os.path.exists(package), "package deleted")
    expect_equal(started_records(package, expect=False, wine=ctx.wine), [], "package started")


@case
def installer_waits_only_for_the_package_process(ctx):
    root, package = installer_folder(ctx, "inst-spawn", package_script="spawn Bin\\child.exe\nexit 0")
    child = os.path.join(root, "Bin", "child.exe")
    ctx.standin(child, "hold")
    open(child + ".hold", "w").close()
    try:
        expect_equal(run_installer(ctx, root), 0, "exit code")
        expect(not os.path.exists(package), "package left behind")
        expect_equal(len(started_records(child)), 1, "child starts")
        expect(os.path.exists(child + ".hold"), "the child was waited for")
    finally:
        os.remove(child + ".hold")


@case
def installer_goes_input_idle_at_once(ctx):
    # WinExec waits for the started program to go input-idle whenever its
    # caller has user32 loaded, as Renewer has under Wine once WinHTTP ran.
    # Installer has no window: unless it declares itself idle, that wait
    # lasts until the package ends. The starter here waits without a bound.
    root, package = installer_folder(ctx, "inst-idle", package_script="hold")
    open(package + ".hold", "w").close()
    starter = os.path.join(root, "starter.exe")
    ctx.standin(starter, "waitidle Bin\\Installer.exe")
    proc = ctx.wine.start([starter], cwd=root)
    try:
        def waited():  # the lines the starter wrote after its start record
            log = starter + ".log"
            return open(log, "rb").read().splitlines()[1:] if os.path.exists(log) else []
        expect_equal(wait_until(waited, 60, "the starter's word on its wait"), [b"idle"], "starter's wait")
        expect(os.path.exists(package), "the package ended before Installer was idle")
        expect_equal(len(started_records(package)), 1, "package starts")
    finally:
        os.remove(package + ".hold")
        proc.wait(timeout=60)


@case
def installer_read_only_package_stays(ctx):
    root, package = installer_folder(ctx, "inst-readonly", package_script="exit 0")
    os.chmod(package, 0o444)
    expect_equal(run_installer(ctx, root), 0, "exit code")
    expect_equal(len(started_records(package)), 1, "package starts")
    expect(os.path.exists(package), "read-only package deleted")


def game_with_real_installer(ctx, name, package_script, hashed=False):
    """A game folder with the real Installer, an old launcher (tagged "old")
    and a server offering a stand-in package that follows `package_script`
    (`hashed`: with its size and SHA-256 in the record); returns (game, server)."""
    package_image = os.path.join(ctx.fresh_dir(name + "-package"), "setup.exe")
    ctx.standin(package_image, package_script)
    with open(package_image, "rb") as f:
        package = f.read()
    record = RECORD
    if hashed:
        record += b"remoteLatestLauncherSize=%d\nremoteLatestLauncherSha256=%s\n" % (
            len(package), hashlib.sha256(package).hexdigest().encode())
    server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(package)})
    game = Game(ctx, name, port=server.port, installer=False)
    ctx.standin(game.path("Bin/Portico.exe"), "tag old")
    shutil.copyfile(ctx.program("Installer.exe"), game.path("Bin/Installer.exe"))
    return game, server


@case
def full_update_cycle(ctx):
    """Renewer and the real Installer: the package installs a new launcher,
    and the next run starts it as current."""
    game, server = game_with_real_installer(ctx, "cycle",
                                            "copyself Bin\\Portico.exe new\nwrite Bin\\installed.txt 1.0.4")
    with server:
        first = game.run()
        expect_equal(first.code, 0, "first run exit code")
        game.wait_until_gone(PACKAGE_NAME)
        expect_equal(game.read("Bin/installed.txt"), b"1.0.4", "package's work")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", "version file")

        second = game.run()
    expect_equal(second.code, 0, "second run exit code")
    expect_equal(second.trace.console_opened, 0, "second run consoles opened")
    starts = game.launcher_starts()
    expect_equal([(s[0], s[1]) for s in starts], [("new", ".\\Bin\\Portico.exe -popupwindow")], "launcher starts")
    expect_equal(len(server.requests), 3, "requests")


def installers_done(game):
    """The trace of the game's last run, read once the Installers it started
    (the real one, and one passed on to) have ended and written their lines."""
    for name in ("Installer.exe", "RealInstaller.exe"):
        game.ctx.wine.wait_until_ended(name)
    return ConsoleTrace(game.trace_path)


def interpose_on_installer(game, script):
    """Bin\\Installer.exe becomes a stand-in that runs `script` on the game
    folder and then passes the arguments Renewer gave it on to the real
    Installer, moved to Bin\\RealInstaller.exe: a change made between
    Renewer's check of the package and Installer's start."""
    os.replace(game.path("Bin/Installer.exe"), game.path("Bin/RealInstaller.exe"))
    game.ctx.standin(game.path("Bin/Installer.exe"), script + "\npasson Bin\\RealInstaller.exe")


def other_machines_program(ctx):
    """A Windows program built for ARM64: it begins with MZ, so Renewer's
    check passes, but this system cannot start it (error 193)."""
    with open(ctx.tool("standin.exe"), "rb") as f:
        image = bytearray(f.read())
    (pe_offset,) = struct.unpack_from("<I", image, 0x3C)
    struct.pack_into("<H", image, pe_offset + 4, 0xAA64)
    return bytes(image)


def expect_installer_told(game, starts, package, what, hashed):
    """Installer's command line, as the Installer stand-in logged it: the
    version the game had before, and what the package was checked to be."""
    line = ".\\Bin\\Installer.exe --previous-version=1.0.3 --package-size=%d" % len(package)
    if hashed:
        line += " --package-sha256=" + hashlib.sha256(package).hexdigest()
    expect_equal([s[1] for s in starts], [line], what + ": Installer's command line")


@case
def version_put_back_when_the_package_did_not_run(ctx):
    # Renewer records the new version once Installer has the package. When
    # the package then does not run, Installer puts the previous version
    # back: the next start updates again instead of starting the old
    # launcher as current.
    # (what, package served instead of the stand-in, Installer interposed with, Installer's reason)
    cases = [
        ("not an executable for this system", other_machines_program(ctx), None, "package-start-failed"),
        ("removed before Installer", None, "delete " + PACKAGE_NAME, "package-blocked"),
    ]
    for what, package, script, reason in cases:
        game, server = game_with_real_installer(ctx, "put-back", "copyself Bin\\Portico.exe new")
        good_package = server.routes[PACKAGE_PATH]
        if package is not None:
            server.routes[PACKAGE_PATH] = ok(package)
        if script is not None:
            interpose_on_installer(game, script)
        with server:
            first = game.run()
            expect_equal(first.code, 0, what + ": Renewer's exit code")
            trace = installers_done(game)
            expect_equal(trace.last_diagnosis("installer"), ("installer", "installer", reason),
                         what + ": Installer's diagnosis")
            expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", what + ": version file")

            # The next start updates again, and with a package that runs, installs it.
            server.routes[PACKAGE_PATH] = good_package
            shutil.copyfile(ctx.program("Installer.exe"), game.path("Bin/Installer.exe"))
            second = game.run()
            expect_equal(second.code, 0, what + ": next run's exit code")
            game.wait_until_gone(PACKAGE_NAME)
            installers_done(game)
        expect_equal(server.requests, [request_bytes(p) for p in (VERSION_PATH, PACKAGE_PATH) * 2],
                     what + ": requests")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", what + ": version file after the next run")
        expect_equal(started_records(game.path("Bin/Portico.exe"), expect=False, wine=ctx.wine), [],
                     what + ": launcher started")
        expect(game.read("Bin/Portico.exe").endswith(b"tag new\n"), what + ": the new launcher was not installed")


@case
def package_changed_after_the_check(ctx):
    # The package is checked by Renewer, then again by Installer under a
    # handle that keeps it from changing until its process has started. A
    # change in between (another account's doing, where the game folder is
    # writable by all) runs nothing, and the previous version is put back.
    # (what, whether the record names the size and hash, the change, the sizes in the diagnosis)
    cases = [
        ("one byte, size and hash named", True, "flip " + PACKAGE_NAME, 0),
        ("grown, size and hash named", True, "append %s x" % PACKAGE_NAME, 1),
        ("grown, nothing named: the size received", False, "append %s x" % PACKAGE_NAME, 1),
    ]
    for what, hashed, change, grown in cases:
        game, server = game_with_real_installer(ctx, "changed", "exit 0", hashed=hashed)
        package = server.routes[PACKAGE_PATH][0][1].split(b"\r\n\r\n", 1)[1]
        interpose_on_installer(game, change)
        with server:
            result = game.run()
        expect_equal(result.code, 0, what + ": Renewer's exit code")
        expect_installer_told(game, game.installer_starts(), package, what, hashed)
        trace = installers_done(game)
        diagnosis = [d for d in trace.diagnoses if d.startswith("installer: ")]
        expect_equal(diagnosis, ["installer: installer: package-changed: the package is not the one Renewer checked "
                                 "(%d bytes now, %d checked): it was changed after the check; nothing is run"
                                 % (len(package) + grown, len(package))], what + ": Installer's diagnosis")
        expect_equal(started_records(game.path(PACKAGE_NAME), expect=False, wine=ctx.wine), [],
                     what + ": package started")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", what + ": version file")
        expect(os.path.exists(game.path(PACKAGE_NAME)), what + ": package deleted")


@case
def package_that_fails_keeps_the_new_version(ctx):
    # A package that ran has installed what it could; its exit code is for
    # the publisher's support, and the new version stays recorded.
    game, server = game_with_real_installer(ctx, "package-fails", "exit 1", hashed=True)
    with server:
        result = game.run()
    expect_equal(result.code, 0, "Renewer's exit code")
    game.wait_until_gone(PACKAGE_NAME)
    trace = installers_done(game)
    expect_equal([d for d in trace.diagnoses if d.startswith("installer: ")],
                 ["installer: installer: package-exit-code: the package ran and ended with exit code 1 (0x1); the "
                  "new version stays recorded"], "Installer's diagnosis")
    expect_equal(len(started_records(game.path(PACKAGE_NAME))), 1, "package starts")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", "version file")
