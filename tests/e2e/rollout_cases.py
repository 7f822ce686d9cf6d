"""Staged rollouts: the record gives its latest release to a share of the
players and names the release everyone else gets; each game draws its group
once and keeps it in Bin\\rolloutGroup.txt. The publisher tool starts, widens,
halts and completes a rollout in the folder it publishes to."""
import base64
import hashlib
import os
import re
import shutil
import subprocess

from game import Game
from harness import need_program
from hardening_cases import ReadOnlyView
from network_cases import keep_partial
from renewer_cases import (OLD_PACKAGE, PACKAGE, VERSION_PATH, case, expect, expect_equal, expect_folder_unchanged,
                           expect_updated, request_bytes)
from scripted_server import ScriptedServer, ok
from sequence_cases import expect_current, stamped_renewer
from signing_cases import (FUTURE, expect_refused, openssl, publisher, record_fields, replace_value, statement, tool,
                           tool_keys, win)

GROUP = "Bin/rolloutGroup.txt"
LATEST_PATH = "/launcher/1.0.5/setup.exe"
FALLBACK_PATH = "/launcher/1.0.4/setup.exe"
LATEST = PACKAGE
# Another package of the same size, so that a download of the wrong one
# shows, and only its hash tells the two apart.
FALLBACK = b"MZ" + bytes((i * 13 + 5) & 0xFF for i in range(len(LATEST) - 2))


def sha(data):
    return hashlib.sha256(data).hexdigest()


def rollout_lines(percent, version="1.0.4", url=FALLBACK_PATH, package=FALLBACK, sized=True):
    """The rollout's keys, as the statement lists them (`percent` None: none
    at all; `version` or `url` None: that key left out)."""
    lines = []
    if percent is not None:
        lines.append("remoteLatestLauncherRollout=" + percent)
        if version is not None:
            lines.append("remoteFallbackLauncherVersion=" + version)
        if url is not None:
            lines.append("remoteFallbackLauncherUrl=" + url)
        if sized:
            lines += ["remoteFallbackLauncherSize=%d" % len(package), "remoteFallbackLauncherSha256=" + sha(package)]
    return lines


def rollout_record(percent, **fallback):
    """A record offering 1.0.5 at LATEST_PATH to `percent` of the players,
    and 1.0.4 at FALLBACK_PATH to the others."""
    lines = ["latestVersion=1.0.5", "remoteLatestLauncherUrl=" + LATEST_PATH,
             "remoteLatestLauncherSize=%d" % len(LATEST), "remoteLatestLauncherSha256=" + sha(LATEST)]
    return ("\n".join(lines + rollout_lines(percent, **fallback)) + "\n").encode()


def rollout_game(ctx, name, record, installed=b"1.0.3", group=None, renewer=None):
    """A game at `installed` with `group` (None: none) kept, against a server
    serving `record` and both packages."""
    server = ScriptedServer({VERSION_PATH: ok(record), LATEST_PATH: ok(LATEST), FALLBACK_PATH: ok(FALLBACK)})
    game = Game(ctx, name, port=server.port, version=installed)
    if renewer:
        shutil.copyfile(renewer, game.path("Renewer.exe"))
    if group is not None:
        game.write(GROUP, group)
    return game, server


def expect_outcome(game, server, result, outcome, what, diagnoses=()):
    """"latest" and "fallback": that release downloaded, checked and recorded;
    "current": the launcher started, nothing asked for after the record."""
    if outcome == "latest":
        expect_updated(game, server, result, b"1.0.5", what, package_path=LATEST_PATH, package=LATEST,
                       diagnoses=diagnoses)
    elif outcome == "fallback":
        expect_updated(game, server, result, b"1.0.4", what, package_path=FALLBACK_PATH, package=FALLBACK,
                       diagnoses=diagnoses)
    else:
        expect_current(game, result, what, diagnoses)
        expect_equal(server.requests, [request_bytes(VERSION_PATH)], what + ": requests")


def group_leftovers(game):
    """Temporary files the group was written through, left behind."""
    return [f for f in game.files() if f.startswith(GROUP + ".")]


@case
def rollout_stage_decides_the_release(ctx):
    # (what, percentage, installed version, kept group, outcome)
    cases = [
        ("inside a stage of 50", "50", b"1.0.3", b"10", "latest"),
        ("last group inside", "50", b"1.0.3", b"49", "latest"),
        ("first group outside", "50", b"1.0.3", b"50", "fallback"),
        ("outside a stage of 50", "50", b"1.0.3", b"90", "fallback"),
        ("on the latest, outside", "50", b"1.0.5", b"90", "current"),
        ("on the fallback, outside", "50", b"1.0.4", b"90", "current"),
        ("on the fallback, inside", "50", b"1.0.4", b"10", "latest"),
        # Halted: the others get the fallback; nobody is taken back.
        ("halted, group 0", "0", b"1.0.3", b"0", "fallback"),
        ("halted, on the latest", "0", b"1.0.5", b"0", "current"),
        ("complete, group 99", "100", b"1.0.3", b"99", "latest"),
        ("complete, on the fallback", "100", b"1.0.4", b"99", "latest"),
    ]
    for what, percent, installed, group, outcome in cases:
        game, server = rollout_game(ctx, "rollout-stage", rollout_record(percent), installed, group)
        with server:
            result = game.run()
        expect_outcome(game, server, result, outcome, what)
        expect_equal(game.read(GROUP), group, what + ": kept group")
        # Support reads in the run log why this player got another version.
        noted = b"renewer: rollout gives this player the fallback 1.0.4" in (game.read("Bin/renewer.log") or b"")
        expect_equal(noted, outcome == "fallback", what + ": fallback noted in the log")


@case
def rollout_group_drawn_once_and_kept(ctx):
    # No group yet: one is drawn, kept in its one form, and acted on.
    game, server = rollout_game(ctx, "rollout-draw", rollout_record("50"))
    with server:
        result = game.run()
    kept = game.read(GROUP)
    expect(kept is not None and re.fullmatch(rb"0|[1-9][0-9]?", kept), "drawn group: %r" % kept)
    expect_outcome(game, server, result, "latest" if int(kept) < 50 else "fallback", "drawn group %s" % kept)
    expect_equal(group_leftovers(game), [], "drawn group: temporary files")
    # The next run keeps it.
    game.write("Bin/launcherVersion.txt", b"1.0.3")
    server = ScriptedServer({VERSION_PATH: ok(rollout_record("50")), LATEST_PATH: ok(LATEST),
                             FALLBACK_PATH: ok(FALLBACK)})
    result = run_again(game, server)
    expect_equal(game.read(GROUP), kept, "second run: kept group")
    expect_outcome(game, server, result, "latest" if int(kept) < 50 else "fallback", "second run")

    # A kept file that holds no group is drawn anew, and the run says so.
    for what, unusable in (("leading zero", b"07"), ("100", b"100"), ("line end", b"5\r\n"), ("empty", b""),
                           ("text", b"group=5")):
        game, server = rollout_game(ctx, "rollout-redraw", rollout_record("50"), group=unusable)
        with server:
            result = game.run()
        kept = game.read(GROUP)
        expect(re.fullmatch(rb"0|[1-9][0-9]?", kept), what + ": drawn group %r" % kept)
        expect_outcome(game, server, result, "latest" if int(kept) < 50 else "fallback", what, diagnoses=("rollout",))
        expect_equal(result.trace.last_diagnosis("renewer"), ("renewer", "rollout", "rollout-group-unusable"),
                     what + ": diagnosis")

    # Where the group decides nothing, nothing is drawn or written.
    for what, record, installed, outcome in (
            ("halted", rollout_record("0"), b"1.0.3", "fallback"),
            ("complete without a fallback", rollout_record("100", version=None, url=None, sized=False), b"1.0.3",
             "latest"),
            ("on the latest", rollout_record("50"), b"1.0.5", "current"),
            ("no rollout, fallback keys alone", rollout_record(None) + b"\n".join(
                l.encode() for l in rollout_lines("10")[1:]) + b"\n", b"1.0.3", "latest")):
        game, server = rollout_game(ctx, "rollout-no-draw", record, installed)
        with server:
            result = game.run()
        expect_outcome(game, server, result, outcome, what)
        expect_equal(game.read(GROUP), None, what + ": kept group")


@case
def rollout_record_unusable(ctx):
    # Refused whatever version is installed: no package asked for, nothing
    # written, the launcher not started.
    cases = [
        ("50 without a fallback version", rollout_record("50", version=None), b"1.0.3"),
        ("50 without a fallback version, on the latest", rollout_record("50", version=None), b"1.0.5"),
        ("halted without a fallback URL", rollout_record("0", url=None), b"1.0.4"),
        ("a percentage of 50%", rollout_record("50%"), b"1.0.3"),
        ("a percentage of 101", rollout_record("101"), b"1.0.5"),
        ("a fallback URL of another scheme", rollout_record("50", url="ftp://127.0.0.1/setup.exe"), b"1.0.3"),
        ("complete, its fallback's size malformed",
         replace_value(rollout_record("100"), "remoteFallbackLauncherSize", "12k"), b"1.0.3"),
    ]
    for what, record, installed in cases:
        game, server = rollout_game(ctx, "rollout-unusable", record, installed, b"10")
        with server:
            result = game.run()
        expect_refused(game, server, result, what, "record", "rollout-malformed")
        expect_folder_unchanged(game, what)
        expect_equal(game.launcher_starts(expect=False), [], what + ": launcher started")
    # From a record URL, a fallback path naming another host ("//") cannot be
    # fetched; it is refused before anything is decided, as the record's fault.
    server = ScriptedServer({VERSION_PATH: ok(rollout_record("50", url="//127.0.0.1/setup.exe"))})
    game = Game(ctx, "rollout-unusable-url", port=None, version=b"1.0.5")
    game.write("Bin/config.dat", b"http://127.0.0.1:%d%s\n" % (server.port, VERSION_PATH.encode()))
    with server:
        result = game.run()
    expect_equal(result.code, 1, "fallback path from a record URL: exit code")
    expect_equal(result.trace.last_diagnosis("renewer"), ("renewer", "record", "rollout-malformed"),
                 "fallback path from a record URL: diagnosis")
    expect_equal(len(server.requests), 1, "fallback path from a record URL: requests")
    expect_equal(game.launcher_starts(expect=False), [], "fallback path from a record URL: launcher started")


@case
def rollout_partial_download_stays_with_its_release(ctx):
    # The note beside a kept partial download names its package by size and
    # hash: the latest's bytes are never continued as the fallback's, nor the
    # other way round; the same release's are.
    def ranged(package, offset):
        return ok(package[offset:], status=b"206 Partial Content",
                  extra=b"Content-Range: bytes %d-%d/%d\r\n" % (offset, len(package) - 1, len(package)))
    # (what, kept group, the partial's package, outcome, its path, the package request)
    cases = [
        ("latest's bytes, player outside", b"90", LATEST, "fallback", FALLBACK_PATH, request_bytes(FALLBACK_PATH)),
        ("fallback's bytes, player inside", b"10", FALLBACK, "latest", LATEST_PATH, request_bytes(LATEST_PATH)),
        ("fallback's bytes, player outside", b"90", FALLBACK, "fallback", FALLBACK_PATH,
         request_bytes(FALLBACK_PATH, range_from=100000)),
    ]
    for what, group, partial, outcome, path, request in cases:
        game, server = rollout_game(ctx, "rollout-partial", rollout_record("50"), group=group)
        server.routes[FALLBACK_PATH] = ranged(FALLBACK, 100000) if b"Range" in request else ok(FALLBACK)
        keep_partial(game, partial[:100000], partial)
        with server:
            result = game.run()
        package = LATEST if outcome == "latest" else FALLBACK
        expect_updated(game, server, result, b"1.0.5" if outcome == "latest" else b"1.0.4", what, package_path=path,
                       package=package, package_requests=[request])


# A further place of the fallback's package, as the tool writes it.
FALLBACK_MIRROR = "https://m.example.com/1.0.4/setup.exe"


def openssl_signed_rollout(keys, percent, **fallback):
    """A rollout record signed by OpenSSL over the statement with its lines."""
    record = rollout_record(percent, **fallback) + b"remoteLatestLauncherExpires=" + FUTURE.encode() + b"\n"
    extra = "\n".join(rollout_lines(percent, **fallback)) + "\n"
    signed = statement("1.0.5", LATEST_PATH, len(LATEST), sha(LATEST), FUTURE) + extra.encode()
    der = openssl(["dgst", "-sha256", "-sign", keys.private], os.path.dirname(keys.private), data=signed)
    return record + b"remoteLatestLauncherSignature=" + base64.b64encode(der) + b"\n"


@case
def rollout_signed(ctx):
    keys, renewer = stamped_renewer(ctx, "rollout-signed")
    record = openssl_signed_rollout(keys, "50")
    for what, group, outcome in (("signed, outside", b"90", "fallback"), ("signed, inside", b"10", "latest")):
        game, server = rollout_game(ctx, "rollout-signed", record, group=group, renewer=renewer)
        with server:
            result = game.run()
        expect_outcome(game, server, result, outcome, what)
    # Widened, halted or its fallback swapped by anyone but the signer: refused.
    cases = [
        ("percentage changed", replace_value(record, "remoteLatestLauncherRollout", "100"), "signature",
         "signature-invalid"),
        ("fallback swapped", replace_value(replace_value(record, "remoteFallbackLauncherVersion", "0.9"),
                                           "remoteFallbackLauncherUrl", "/launcher/0.9/setup.exe"),
         "signature", "signature-invalid"),
        # Signed over the text without the fallback's hash: the shape alone is at fault.
        ("fallback's hash missing", openssl_signed_rollout(keys, "50", sized=False), "record", "rollout-malformed"),
    ]
    for what, tampered, stage, reason in cases:
        game, server = rollout_game(ctx, "rollout-signed-refused", tampered, group=b"90", renewer=renewer)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        with server:
            result = game.run()
        expect_refused(game, server, result, what, stage, reason)
        expect_folder_unchanged(game, what)

    # The tool's signed rollout record verifies with OpenSSL over the
    # statement with the rollout's lines after the product's, and not
    # without them.
    folder = ctx.fresh_dir("rollout-openssl")
    tool_made = tool_keys(ctx, folder, "tool")
    with open(os.path.join(folder, "setup.exe"), "wb") as f:
        f.write(LATEST)
    out = tool(ctx, ["record", "--version", "1.0.5", "--url", LATEST_PATH, "--package", "setup.exe",
                     "--private-key", win(tool_made.private), "--expires", FUTURE, "--sequence", "4",
                     "--product", "kestrova", "--rollout", "10", "--fallback-version", "1.0.4", "--fallback-url", FALLBACK_PATH,
                     "--fallback-size", str(len(FALLBACK)), "--fallback-sha256", sha(FALLBACK).upper(),
                     "--fallback-mirror", FALLBACK_MIRROR],
               folder, "record --rollout")
    fields = record_fields(out)
    expect_equal((fields["remoteLatestLauncherRollout"], fields["remoteFallbackLauncherVersion"],
                  fields["remoteFallbackLauncherSha256"]), ("10", "1.0.4", sha(FALLBACK)), "record --rollout")
    with open(os.path.join(folder, "signature.der"), "wb") as f:
        f.write(base64.b64decode(fields["remoteLatestLauncherSignature"]))
    signed = statement("1.0.5", LATEST_PATH, len(LATEST), sha(LATEST), FUTURE, "4", "kestrova")
    lines = ("\n".join(rollout_lines("10") + ["remoteFallbackLauncherMirror1=" + FALLBACK_MIRROR]) + "\n").encode()
    for variant, text, verdict in (("with the rollout's lines", signed + lines, 0), ("without them", signed, 1)):
        with open(os.path.join(folder, "statement.txt"), "wb") as f:
            f.write(text)
        done = subprocess.run([need_program("openssl"), "dgst", "-sha256", "-verify", tool_made.public, "-signature",
                               "signature.der", "statement.txt"], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        expect_equal(done.returncode, verdict, "statement %s: openssl dgst -verify (%s)"
                     % (variant, done.stdout.decode().strip()))


# --- the publisher tool ----------------------------------------------------

class Folder:
    """A publisher's folder: a key pair, a Renewer.exe stamped with its public
    key, the package to publish and the web root `www`."""

    def __init__(self, ctx, name):
        self.ctx = ctx
        self.root = ctx.fresh_dir(name)
        self.keys = tool_keys(ctx, self.root, "publisher")
        self.renewer = os.path.join(self.root, "Renewer.exe")
        shutil.copyfile(ctx.program("Renewer.exe"), self.renewer)
        tool(ctx, ["stamp", win(self.renewer), win(self.keys.public)], self.root, "stamp")
        self.www = os.path.join(self.root, "www")
        self.record_path = os.path.join(self.www, "remoteLauncherVersion.config")

    def run(self, args, what, signed=True):
        """Runs the tool where it must succeed; returns its output."""
        if signed:
            args = args + ["--private-key", win(self.keys.private)]
        return tool(self.ctx, args, self.root, what)

    def publish(self, version, package, *more):
        with open(os.path.join(self.root, "setup.exe"), "wb") as f:
            f.write(package)
        return self.run(["publish", win(self.www), "--version", version, "--package", "setup.exe", "--expires",
                         FUTURE] + list(more), "publish " + version + " " + " ".join(more))

    def record(self):
        with open(self.record_path, "rb") as f:
            return f.read()

    def server(self):
        """A server serving every file of `www`."""
        routes = {}
        for folder, _, names in os.walk(self.www):
            for n in names:
                path = os.path.join(folder, n)
                with open(path, "rb") as f:
                    routes["/" + os.path.relpath(path, self.www).replace(os.sep, "/")] = ok(f.read())
        return ScriptedServer(routes)


def run_again(game, server):
    """Points the game at `server` for its next run, once the last run's
    Installer stand-in has let go of the folder, its logs cleared."""
    game.ctx.wine.wait_until_ended("Installer.exe")
    for log in ("Bin/Installer.exe.log", "Bin/Portico.exe.log"):
        if game.read(log) is not None:
            os.remove(game.path(log))
    game.write("Bin/config.dat", b"127.0.0.1\n%d\n" % server.port)
    with server:
        return game.run()


def rollout_of(record):
    fields = record_fields(record)
    return tuple(fields.get(k) for k in ("latestVersion", "remoteLatestLauncherRollout",
                                         "remoteFallbackLauncherVersion"))


def expect_sequence_rose(folder, before, what):
    """Every record the folder publishes is numbered above the one before."""
    sequence = int(record_fields(folder.record())["remoteLatestLauncherSequence"])
    expect(sequence > before, "%s: sequence %d after %d" % (what, sequence, before))
    return sequence


@case
def rollout_published_then_completed(ctx):
    folder = Folder(ctx, "rollout-publish")
    folder.publish("1.0.4", FALLBACK)
    out = folder.publish("1.0.5", LATEST, "--rollout", "10")
    expect(b"published 1.0.5 to 10 % of the players (the others get 1.0.4)" in out, "publish --rollout: %r" % out)
    record = folder.record()
    expect_equal(rollout_of(record), ("1.0.5", "10", "1.0.4"), "record after publish --rollout")
    sequence = int(record_fields(record)["remoteLatestLauncherSequence"])
    expect_equal(record_fields(record)["remoteFallbackLauncherUrl"], FALLBACK_PATH, "fallback's path")
    # The replaced release's package stays where its record named it.
    expect_equal(open(os.path.join(folder.www, "launcher", "1.0.4", "setup.exe"), "rb").read(), FALLBACK,
                 "fallback's package")
    out = tool(ctx, ["verify", "--public-key", win(folder.keys.public), win(folder.record_path)], folder.root,
               "verify")
    expect(b"rollout 10 %, fallback 1.0.4 from /launcher/1.0.4/setup.exe" in out, "verify: %r" % out)

    # A game outside the stage gets 1.0.4, one inside 1.0.5.
    outside = Game(ctx, "rollout-publish-outside", port=None, version=b"1.0.3")
    inside = Game(ctx, "rollout-publish-inside", port=None, version=b"1.0.4")
    for game, group in ((outside, b"50"), (inside, b"5")):
        shutil.copyfile(folder.renewer, game.path("Renewer.exe"))
        game.write(GROUP, group)
    server = folder.server()
    expect_updated(outside, server, run_again(outside, server), b"1.0.4", "outside at 10", package_path=FALLBACK_PATH,
                   package=FALLBACK)
    server = folder.server()
    expect_updated(inside, server, run_again(inside, server), b"1.0.5", "inside at 10", package_path=LATEST_PATH)

    # Completed: everyone gets 1.0.5, and the fallback stays for a halt.
    out = folder.run(["rollout", win(folder.www), "100"], "rollout www 100")
    expect(b"rolled 1.0.5 out to 100 % of the players" in out, "rollout www 100: %r" % out)
    expect_equal(rollout_of(folder.record()), ("1.0.5", "100", "1.0.4"), "record after rollout www 100")
    expect_sequence_rose(folder, sequence, "rollout www 100")
    server = folder.server()
    expect_updated(outside, server, run_again(outside, server), b"1.0.5", "outside at 100", package_path=LATEST_PATH)
    server = folder.server()
    result = run_again(inside, server)
    expect_current(inside, result, "inside at 100")


@case
def rollout_fallback_from_its_mirror(ctx):
    # 1.0.4 is published with a mirror, then 1.0.5 to 50 % with its own:
    # the replaced release's mirror becomes the fallback's, and a widening
    # keeps both. The fallback's primary answers 404: a player outside the
    # stage gets 1.0.4 from the fallback's mirror, and none of the latest's
    # places is asked.
    folder = Folder(ctx, "rollout-fallback-mirror")
    mirror_server = ScriptedServer({FALLBACK_PATH: ok(FALLBACK), LATEST_PATH: ok(LATEST)})
    fallback_mirror = "http://127.0.0.1:%d%s" % (mirror_server.port, FALLBACK_PATH)
    latest_mirror = "http://127.0.0.1:%d%s" % (mirror_server.port, LATEST_PATH)
    folder.publish("1.0.4", FALLBACK, "--mirror", fallback_mirror)
    folder.publish("1.0.5", LATEST, "--rollout", "10", "--mirror", latest_mirror)
    mirrors = ("remoteLatestLauncherMirror1", "remoteFallbackLauncherMirror1")
    expect_equal(tuple(record_fields(folder.record()).get(k) for k in mirrors), (latest_mirror, fallback_mirror),
                 "mirrors after publish --rollout")
    folder.run(["rollout", win(folder.www), "50"], "rollout www 50")
    record = folder.record()
    fields = record_fields(record)
    expect_equal((fields["remoteLatestLauncherRollout"],) + tuple(fields.get(k) for k in mirrors),
                 ("50", latest_mirror, fallback_mirror), "mirrors after rollout www 50")

    # Only the record and the latest's package at the record's server.
    server = ScriptedServer({VERSION_PATH: ok(record), LATEST_PATH: ok(LATEST)})
    game = Game(ctx, "rollout-fallback-mirror-outside", port=server.port, version=b"1.0.3")
    shutil.copyfile(folder.renewer, game.path("Renewer.exe"))
    game.write(GROUP, b"90")
    with server, mirror_server:
        result = game.run()
    primary = "http://127.0.0.1:%d%s" % (server.port, FALLBACK_PATH)
    expect_updated(game, None, result, b"1.0.4", "outside, fallback's primary 404", package_path=FALLBACK_PATH,
                   package=FALLBACK, diagnoses=["reply attempt 1 at " + primary])
    expect_equal(result.trace.last_diagnosis("renewer")[2], "http-status", "the primary's reason")
    expect_equal(server.paths, [VERSION_PATH, FALLBACK_PATH], "record's server")
    expect_equal(mirror_server.paths, [FALLBACK_PATH], "mirror server")

    # The fallback's mirror is signed with the release: changed or added, refused.
    for what, tampered in (
            ("fallback mirror changed", record.replace(fallback_mirror.encode(), latest_mirror.encode())),
            ("fallback mirror added", record + b"remoteFallbackLauncherMirror2=" + latest_mirror.encode() + b"\n")):
        game, server = rollout_game(ctx, "rollout-fallback-mirror-tampered", tampered, group=b"90",
                                    renewer=folder.renewer)
        with server:
            result = game.run()
        expect_refused(game, server, result, what, "signature", "signature-invalid")
        expect_folder_unchanged(game, what)


@case
def rollout_publisher_halts_and_refuses(ctx):
    folder = Folder(ctx, "rollout-halt")
    # Nothing to fall back to in an empty folder.
    code, _, err = publisher(ctx, ["publish", win(folder.www), "--version", "1.0.4", "--package", "Renewer.exe",
                                   "--rollout", "10"], folder.root)
    expect((code, "no-fallback-release" in err) == (1, True), "first publish with --rollout: %s" % err)
    expect(not os.path.exists(folder.www), "first publish with --rollout: www written")
    folder.publish("1.0.4", FALLBACK)
    folder.publish("1.0.5", LATEST, "--rollout", "10")
    in_progress = folder.record()
    # (what, arguments, what stderr must say): the record stays as it was.
    refused = [
        ("another rollout while one is in progress",
         ["publish", win(folder.www), "--version", "1.0.6", "--package", "setup.exe", "--rollout", "20",
          "--private-key", win(folder.keys.private)], "rollout-in-progress: the published record rolls its release "
                                                      "out to 10 %"),
        # A schedule still re-signing the release before it: refused, not
        # taking the players inside the stage back.
        ("another version while one is in progress, without --rollout",
         ["publish", win(folder.www), "--version", "1.0.4", "--package", "setup.exe", "--private-key",
          win(folder.keys.private)], "rollout-in-progress"),
        ("a halt left unsigned", ["rollout", win(folder.www), "0"], "signing-key-needed"),
        ("a percentage of 101", ["rollout", win(folder.www), "101", "--private-key", win(folder.keys.private)],
         "rollout-option-malformed"),
        ("a percentage with a leading zero", ["rollout", win(folder.www), "050", "--private-key",
                                              win(folder.keys.private)], "rollout-option-malformed"),
    ]
    for what, args, says in refused:
        code, _, err = publisher(ctx, args, folder.root)
        expect_equal(code, 1, what + ": exit code (stderr: %s)" % err.strip())
        expect(says in err, "%s: stderr %r does not say %r" % (what, err, says))
        expect_equal(folder.record(), in_progress, what + ": record")

    # Halted: a player who has 1.0.5 keeps it; one who has not gets 1.0.4.
    folder.run(["rollout", win(folder.www), "0"], "rollout www 0")
    expect_equal(rollout_of(folder.record()), ("1.0.5", "0", "1.0.4"), "record after the halt")
    sequence = expect_sequence_rose(folder, int(record_fields(in_progress)["remoteLatestLauncherSequence"]), "halt")
    for what, installed, outcome in (("halted, on 1.0.5", b"1.0.5", "current"), ("halted, on 1.0.3", b"1.0.3",
                                                                                   "fallback")):
        game = Game(ctx, "rollout-halted", port=None, version=installed)
        shutil.copyfile(folder.renewer, game.path("Renewer.exe"))
        game.write(GROUP, b"5")
        server = folder.server()
        result = run_again(game, server)
        expect_outcome(game, server, result, outcome, what)

    # The fix, rolled out over a halted release: the halted one is dropped,
    # the release players outside the stage have stays their fallback.
    folder.publish("1.0.6", LATEST + b"fixed", "--rollout", "20")
    expect_equal(rollout_of(folder.record()), ("1.0.6", "20", "1.0.4"), "record after the fix")
    sequence = expect_sequence_rose(folder, sequence, "the fix")
    # Published again without --rollout (to renew its expiry): the stage stays.
    folder.publish("1.0.6", LATEST + b"fixed")
    expect_equal(rollout_of(folder.record()), ("1.0.6", "20", "1.0.4"), "record published again")
    sequence = expect_sequence_rose(folder, sequence, "published again")
    folder.run(["rollout", win(folder.www), "100"], "rollout www 100")
    # The next rollout falls back to the completed release.
    folder.publish("1.0.7", LATEST + b"next", "--rollout", "5")
    expect_equal(rollout_of(folder.record()), ("1.0.7", "5", "1.0.6"), "record of the next rollout")
    expect_sequence_rose(folder, sequence, "the next rollout")

    # A fallback whose package left the folder is no fallback.
    os.remove(os.path.join(folder.www, "launcher", "1.0.6", "setup.exe"))
    before = folder.record()
    code, _, err = publisher(ctx, ["rollout", win(folder.www), "50", "--private-key", win(folder.keys.private)],
                             folder.root)
    expect((code, "the package of 1.0.6" in err and "file-unreadable" in err) == (1, True),
           "rollout with the fallback's package gone: %s" % err)
    expect_equal(folder.record(), before, "rollout with the fallback's package gone: record")

    # A record someone else wrote into the web root (its fallback swapped for
    # theirs) is never signed on, --sequence or not.
    forged = replace_value(before, "remoteFallbackLauncherUrl", "/evil/setup.exe")
    with open(folder.record_path, "wb") as f:
        f.write(forged)
    for what, args in (("rollout over a forged record", ["rollout", win(folder.www), "50"]),
                       ("publish --rollout over a forged record",
                        ["publish", win(folder.www), "--version", "1.0.8", "--package", "setup.exe", "--rollout",
                         "10", "--sequence", "9000000000000"])):
        code, _, err = publisher(ctx, args + ["--private-key", win(folder.keys.private)], folder.root)
        expect((code, "published-release-unverified" in err and "(signature-invalid)" in err) == (1, True),
               "%s: %s" % (what, err))
        expect_equal(folder.record(), forged, what + ": record")

    # record's rollout options, refused for what is wrong with each.
    record = ["record", "--version", "1.0.5", "--url", LATEST_PATH, "--package", "setup.exe"]
    fallback = ["--fallback-version", "1.0.4", "--fallback-url", FALLBACK_PATH, "--fallback-size",
                str(len(FALLBACK)), "--fallback-sha256", sha(FALLBACK)]
    cases = [
        ("fallback without a rollout", record + fallback, "fallback-without-rollout"),
        ("rollout below 100 without a fallback", record + ["--rollout", "50"], "fallback-incomplete"),
        ("fallback without its hash", record + ["--rollout", "50"] + fallback[:6], "fallback-incomplete"),
        ("fallback size not a number", record + ["--rollout", "50"] + fallback[:5] + ["12k"] + fallback[6:],
         "size-option-malformed"),
        ("fallback hash too short", record + ["--rollout", "50"] + fallback[:7] + [sha(FALLBACK)[1:]],
         "hash-option-malformed"),
        ("fallback of the release's own version",
         record + ["--rollout", "50", "--fallback-version", "1.0.5"] + fallback[2:], "fallback-same-version"),
        ("fallback path without /", record + ["--rollout", "50"] + fallback[:3] + ["launcher/a.exe"] + fallback[4:],
         "path-not-rooted"),
    ]
    for what, args, says in cases:
        code, out, err = publisher(ctx, args, folder.root)
        expect_equal(code, 1, what + ": exit code (stderr: %s)" % err.strip())
        expect(says in err, "%s: stderr %r does not say %r" % (what, err, says))
        expect_equal(out, b"", what + ": a record printed")


@case
def rollout_read_only_bin(ctx):
    # The group cannot be kept: the player counts as outside every stage for
    # this run (at 99 %, a group drawn and used anyway would nearly always be
    # inside), and the run goes on. The run log, in Bin, cannot be written
    # either: one line of its own in the file group.
    for what, installed, diagnoses in (("on the fallback", b"1.0.4", ("file", "rollout")),
                                       ("on the latest", b"1.0.5", ("file",))):
        game, server = rollout_game(ctx, "rollout-read-only", rollout_record("99"), installed)
        game.log_dir = ctx.fresh_dir("rollout-read-only-logs")
        with ReadOnlyView(game.bin, game.bin), server:
            result = game.run()
        expect_outcome(game, server, result, "current", what, diagnoses)
        if "rollout" in diagnoses:
            expect_equal(result.trace.last_diagnosis("renewer"), ("renewer", "rollout", "rollout-group-not-kept"),
                         what + ": diagnosis")
        expect_equal(game.read(GROUP), None, what + ": kept group")
        expect_equal(group_leftovers(game), [], what + ": temporary files")
