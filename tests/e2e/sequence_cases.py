"""Signed releases that never go back: a stamped Renewer keeps the highest
release sequence it accepted in Bin\\releaseSequence.txt and refuses a record
below it, so nobody on the player's path can replay an older signed release."""
import base64
import datetime
import os
import shlex
import shutil
import subprocess
import time

from game import FileLock, Game
from harness import need_program
from hardening_cases import ReadOnlyView
from renewer_cases import (OLD_PACKAGE, PACKAGE, PACKAGE_PATH, VERSION_PATH, case, expect, expect_equal,
                           expect_nothing_lost, expect_updated)
from scripted_server import ScriptedServer, ok
from signing_cases import (FUTURE, SIGNING_PAGE, expect_refused, openssl, openssl_keys, openssl_signed_record,
                           publisher, record_fields, stamp, statement, tool, tool_keys, win)

KEPT = "Bin/releaseSequence.txt"


def stamped_renewer(ctx, name):
    """A Renewer.exe stamped once with an OpenSSL key pair's public key, to be
    copied into each game of a case."""
    folder = ctx.fresh_dir(name + "-keys")
    keys = openssl_keys(folder, "publisher")
    renewer = os.path.join(folder, "Renewer.exe")
    shutil.copyfile(ctx.program("Renewer.exe"), renewer)
    tool(ctx, ["stamp", win(renewer), win(keys.public)], folder, "stamp")
    return keys, renewer


def sequence_game(ctx, name, renewer, record, kept, version=b"1.0.3", launcher=True):
    """A game at `version` running `renewer`, with `kept` (None: nothing) as
    its kept sequence and an earlier package, and a server serving `record`
    and the package."""
    server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, name, port=server.port, version=version, launcher=launcher)
    shutil.copyfile(renewer, game.path("Renewer.exe"))
    game.write("tempKestrova2013New.exe", OLD_PACKAGE)
    if kept is not None:
        game.write(KEPT, kept)
    return game, server


def leftovers(game):
    """The temporary files the kept sequence was written through, left behind."""
    return [f for f in game.files() if f.startswith(KEPT + ".")]


def expect_current(game, result, what, diagnoses=()):
    expect_equal(result.code, 0, what + ": exit code")
    expect_equal(result.trace.console_opened, 0, what + ": consoles opened")
    expect_equal(len(game.launcher_starts()), 1, what + ": launcher starts")
    expect_equal([d.split(": ")[1] for d in result.trace.diagnoses], list(diagnoses), what + ": diagnoses")


@case
def sequence_going_back_refused(ctx):
    keys, renewer = stamped_renewer(ctx, "seq-refused")
    # (what, record's version, its sequence's text or None, kept file or None, group, reason): a sequence
    # written wrong fails the signed record's check; a well-formed one, the kept sequence's.
    cases = [
        ("lower, update path", "1.0.4", "4", b"5", "sequence", "record-rolled-back"),
        # An attacker may also be keeping players from the newest version.
        ("lower, current path", "1.0.3", "4", b"5", "sequence", "record-rolled-back"),
        ("missing once one is kept", "1.0.4", None, b"5", "sequence", "record-sequence-missing"),
        ("zero", "1.0.4", "0", b"5", "signature", "sequence-malformed"),
        ("negative", "1.0.4", "-1", b"5", "signature", "sequence-malformed"),
        ("leading zero", "1.0.4", "01", b"5", "signature", "sequence-malformed"),
        ("2^63", "1.0.4", "9223372036854775808", b"5", "signature", "sequence-malformed"),
        ("letters, nothing kept", "1.0.4", "seven", None, "signature", "sequence-malformed"),
    ]
    for what, version, sequence, kept, stage, reason in cases:
        # Signed over the very text, so the sequence alone is at fault.
        record = openssl_signed_record(keys, version=version, expires=FUTURE, sequence=sequence)
        game, server = sequence_game(ctx, "seq-refused", renewer, record, kept)
        with server:
            result = game.run()
        expect_refused(game, server, result, what, stage, reason)
        expect_nothing_lost(game, what)
        expect_equal(game.launcher_starts(expect=False), [], what + ": launcher started")
        expect_equal(game.read(KEPT), kept, what + ": kept sequence")


@case
def sequence_kept_when_higher(ctx):
    keys, renewer = stamped_renewer(ctx, "seq-kept")
    # (what, record's version, its sequence's text or None, kept file or None,
    #  kept file after, diagnosis stages)
    cases = [
        ("equal, update path", "1.0.4", "5", b"5", b"5", ()),
        ("higher, update path", "1.0.4", "6", b"5", b"6", ()),
        ("highest, current path", "1.0.3", "9223372036854775807", b"5", b"9223372036854775807", ()),
        # Trust on first use.
        ("new install", "1.0.4", "3", None, b"3", ()),
        ("new install, record without a sequence", "1.0.4", None, None, None, ()),
        ("kept file of garbage", "1.0.4", "2", b"\x00five\r\n", b"2", ("sequence",)),
        ("kept file with a line end", "1.0.3", "2", b"7\r\n", b"2", ("sequence",)),
    ]
    for what, version, sequence, kept, after, diagnoses in cases:
        record = openssl_signed_record(keys, version=version, expires=FUTURE, sequence=sequence)
        game, server = sequence_game(ctx, "seq-kept", renewer, record, kept)
        with server:
            result = game.run()
        if version == "1.0.4":
            expect_updated(game, server, result, b"1.0.4", what, diagnoses=diagnoses)
        else:
            expect_current(game, result, what, diagnoses)
        if diagnoses:
            expect_equal(result.trace.last_diagnosis("renewer"), ("renewer", "sequence", "kept-sequence-unusable"),
                         what + ": diagnosis")
        expect_equal(game.read(KEPT), after, what + ": kept sequence")
        expect_equal(leftovers(game), [], what + ": temporary file")


@case
def sequence_not_kept_in_read_only_bin(ctx):
    # The record verified: a sequence that cannot be kept costs protection on
    # the next run, never the player's game.
    keys, renewer = stamped_renewer(ctx, "seq-read-only")
    record = openssl_signed_record(keys, version="1.0.3", expires=FUTURE, sequence="6")
    game, server = sequence_game(ctx, "seq-read-only", renewer, record, b"5")
    game.log_dir = ctx.fresh_dir("seq-read-only-logs")
    with ReadOnlyView(game.bin, game.bin), server:
        result = game.run()
    # The run log, in Bin, cannot be written either: one line of its own.
    expect_current(game, result, "read-only Bin", ("file", "sequence"))
    expect_equal(result.trace.last_diagnosis("renewer"), ("renewer", "sequence", "sequence-keep-failed"),
                 "read-only Bin: diagnosis")
    expect_equal(game.read(KEPT), b"5", "read-only Bin: kept sequence")
    expect_equal(leftovers(game), [], "read-only Bin: temporary file")


@case
def sequence_kept_file_held(ctx):
    keys, renewer = stamped_renewer(ctx, "seq-held")
    record = openssl_signed_record(keys, version="1.0.3", expires=FUTURE, sequence="6")
    kept_name = KEPT.replace("/", "\\")

    # Held past the bound, sharing nothing: the kept number cannot be read,
    # and a record judged without it could be an older one replayed.
    game, server = sequence_game(ctx, "seq-held", renewer, record, b"5")
    with FileLock(ctx, game.root, kept_name), server:
        began = time.monotonic()
        result = game.run()
        took = time.monotonic() - began
    expect_refused(game, server, result, "held past the bound", "sequence", "kept-sequence-unreadable")
    expect(result.trace.diagnoses[-1].endswith("cannot be read (error 32); no record can be judged against it, so "
                                               "none is accepted"), "held past the bound: %r" % result.trace.diagnoses)
    expect(took >= 10, "held past the bound: refused after %.1f s, within the 10 s a hold is waited out" % took)
    expect_equal(game.launcher_starts(expect=False), [], "held past the bound: launcher started")
    expect_equal(game.read(KEPT), b"5", "held past the bound: kept sequence")

    # Held for a moment, it is waited out as every held file is: by the
    # read (sharing nothing), by the keeping of the higher number (sharing
    # reading, as a backup tool may: the read goes through, the replacement
    # must wait).
    for what, share_read in (("read", False), ("kept", True)):
        game, server = sequence_game(ctx, "seq-held-" + what, renewer, record, b"5")
        # Released before the 10 s a hold is waited out, however late the run reaches the file.
        with FileLock(ctx, game.root, kept_name, ms=8000, share_read=share_read), server:
            result = game.run()
        expect_current(game, result, "held while " + what, ("file",))
        expect(result.trace.diagnoses[0].endswith(" ms for .\\" + kept_name),
               "held while %s: %r" % (what, result.trace.diagnoses))
        expect_equal(game.read(KEPT), b"6", "held while %s: kept sequence" % what)
        expect_equal(leftovers(game), [], "held while %s: temporary file" % what)


def documented_cron_command(folder):
    """The signing page's crontab line for re-signing, as cron runs it in `folder`."""
    with open(SIGNING_PAGE, encoding="utf-8") as f:
        line = next(l.strip() for l in f if l.strip().startswith("0 3 * * 1 "))
    command = line.split(None, 5)[5].strip().replace("\\%", "%")
    expect(command.startswith("cd /srv/release && "), "documented cron line: %r" % command)
    return command.replace("cd /srv/release", "cd " + shlex.quote(folder), 1)


@case
def sequence_replayed_release_refused(ctx):
    # Laid out as the signing page's crontab line expects: the key encrypted
    # at rest (by OpenSSL), its password in a file beside it.
    folder = ctx.fresh_dir("seq-replay")
    os.makedirs(os.path.join(folder, "keys"))
    keys = tool_keys(ctx, os.path.join(folder, "keys"), "renewer")
    plain = keys.private + ".plain"
    os.rename(keys.private, plain)
    with open(os.path.join(folder, "keys", "password.txt"), "w") as f:
        f.write("cron's own password\n")
    openssl(["pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", plain, "-passout", "file:password.txt", "-out",
             keys.private], os.path.join(folder, "keys"))
    os.remove(plain)
    shutil.copyfile(ctx.program("RenewerPublish.exe"), os.path.join(folder, "RenewerPublish.exe"))
    www = os.path.join(folder, "www")
    record_path = os.path.join(www, "remoteLauncherVersion.config")
    path = os.path.join(folder, "setup.exe")
    packages = {"1.0.4": PACKAGE, "1.0.5": b"MZ" + b"release 1.0.5 " * 20000}
    records = {}
    with open(path, "wb") as f:
        f.write(packages["1.0.4"])
    before = int(time.time())
    tool(ctx, ["publish", win(www), "--version", "1.0.4", "--package", win(path), "--private-key",
               win(keys.private), "--pass-file", win(os.path.join(folder, "keys", "password.txt")), "--expires",
               FUTURE], folder, "publish 1.0.4")
    records["1.0.4"] = open(record_path, "rb").read()
    # 1.0.5 by the signing page's re-signing line, as cron would run it.
    with open(path, "wb") as f:
        f.write(packages["1.0.5"])
    done = subprocess.run(["bash", "-c", documented_cron_command(folder)], env=ctx.wine.env(trace=False),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    expect_equal(done.returncode, 0, "documented cron line: exit code (%s)" % done.stdout.decode("utf-8", "replace"))
    records["1.0.5"] = open(record_path, "rb").read()
    expires = datetime.datetime.strptime(record_fields(records["1.0.5"])["remoteLatestLauncherExpires"],
                                         "%Y-%m-%dT%H:%M:%SZ")
    left = expires - datetime.datetime.utcnow()
    expect(datetime.timedelta(days=29) < left <= datetime.timedelta(days=30),
           "documented cron line: expiry %s (the default)" % expires)
    # publish numbers the releases from the clock, each above the one before,
    # and refuses a number that is not above.
    sequences = [int(record_fields(records[v])["remoteLatestLauncherSequence"]) for v in packages]
    expect(before <= sequences[0] < sequences[1] <= int(time.time()) + 1, "published sequences %r" % sequences)
    second = str(sequences[1])
    code, _, err = publisher(ctx, ["publish", win(www), "--version", "1.0.6", "--package", win(path),
                                   "--private-key", win(keys.private), "--pass-file",
                                   win(os.path.join(folder, "keys", "password.txt")), "--sequence", second], folder)
    expect_equal(code, 1, "publish with a sequence not above: exit code")
    expect("not above the published record's " + second in err, "publish with a sequence not above: " + err)
    expect_equal(open(record_path, "rb").read(), records["1.0.5"], "record after a refused publish")
    out = tool(ctx, ["record", "--version", "1.0.5", "--url", "/setup.exe", "--package", "setup.exe",
                     "--sequence", "9223372036854775807"], folder, "record --sequence")
    expect_equal(record_fields(out)["remoteLatestLauncherSequence"], "9223372036854775807", "record --sequence")

    fields = record_fields(records["1.0.5"])
    signature = os.path.join(folder, "signature.der")
    with open(signature, "wb") as f:
        f.write(base64.b64decode(fields["remoteLatestLauncherSignature"]))
    signed = statement("1.0.5", fields["remoteLatestLauncherUrl"], len(packages["1.0.5"]),
                       fields["remoteLatestLauncherSha256"], fields["remoteLatestLauncherExpires"], second,
                       fields["remoteLatestLauncherProduct"])
    # The statement with the sequence and the product lines verifies with
    # OpenSSL; without either, not.
    product_line = signed.index(b"remoteLatestLauncherProduct")
    for variant, text, verdict in (("with the sequence and the product", signed, 0),
                                   ("without the product", signed[:product_line], 1),
                                   ("without the sequence", signed[:signed.index(b"remoteLatestLauncherSequence")] +
                                    signed[product_line:], 1)):
        with open(os.path.join(folder, "statement.txt"), "wb") as f:
            f.write(text)
        done = subprocess.run([need_program("openssl"), "dgst", "-sha256", "-verify", keys.public, "-signature",
                               signature, "statement.txt"], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        expect_equal(done.returncode, verdict, "statement %s: openssl dgst -verify (%s)"
                     % (variant, done.stdout.decode().strip()))

    # A game updated to 1.0.5 keeps its sequence.
    new_path = "/launcher/1.0.5/setup.exe"
    server = ScriptedServer({VERSION_PATH: ok(records["1.0.5"]), new_path: ok(packages["1.0.5"])})
    game = Game(ctx, "seq-replay-game", port=server.port)
    stamp(ctx, game, keys.public)
    with server:
        result = game.run()
    expect_updated(game, server, result, b"1.0.5", "update to 1.0.5", package_path=new_path,
                   package=packages["1.0.5"])
    expect_equal(game.read(KEPT), second.encode(), "kept after the update")
    # (verify shows the number; it also gives the Installer stand-in time to end.)
    out = tool(ctx, ["verify", "--public-key", win(keys.public), win(record_path)], folder, "verify")
    expect(b"sequence " + second.encode() in out, "verify: %r" % out)

    # The 1.0.4 record and package served again, genuine and unexpired: refused.
    old_path = "/launcher/1.0.4/setup.exe"
    server = ScriptedServer({VERSION_PATH: ok(records["1.0.4"]), old_path: ok(PACKAGE)})
    game.write("Bin/config.dat", b"127.0.0.1\n%d\n" % server.port)
    with server:
        result = game.run()
    expect_refused(game, server, result, "replayed 1.0.4", "sequence", "record-rolled-back")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.5", "replayed 1.0.4: version file")
    expect_equal(game.read("tempKestrova2013New.exe"), packages["1.0.5"], "replayed 1.0.4: package file")
    expect_equal(game.read(KEPT), second.encode(), "replayed 1.0.4: kept sequence")
