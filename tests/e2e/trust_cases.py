"""Trust over a publisher's whole life: one key signing for several games
(the product in the signed statement), release numbers nobody can jam, an
expiry that never keeps players from the launcher they have, key files kept
safe, and no unsigned release or plain-HTTP game by accident."""
import datetime
import os
import shutil
import stat
import subprocess
import time

from game import Game
from pe_resources import product_resource
from renewer_cases import (PACKAGE, PACKAGE_PATH, VERSION_PATH, case, expect, expect_equal,
                           expect_folder_unchanged, expect_nothing_lost, expect_updated, request_bytes)
from scripted_server import ScriptedServer, ok
from sequence_cases import KEPT, sequence_game
from signing_cases import (FUTURE, PAST, KeyPair, expect_refused, openssl, openssl_keys, openssl_signed_record,
                           publisher, record_fields, stamp, tool, tool_keys, tool_record, win)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RECORD_NAME = "remoteLauncherVersion.config"
MAX_SEQUENCE = 9223372036854775807


def stamped_for(ctx, folder, keys, product, name=None):
    """A Renewer.exe stamped with `keys`' public key and, unless None, `product`."""
    renewer = os.path.join(folder, "Renewer-%s.exe" % (name or product or "none"))
    shutil.copyfile(ctx.program("Renewer.exe"), renewer)
    tool(ctx, ["stamp", win(renewer), win(keys.public)] + (["--product", product] if product else []), folder,
         "stamp " + str(product))
    return renewer


def game_with(ctx, name, renewer, record, kept=b"5", launcher=True):
    """A game at 1.0.3 whose kept sequence is 5 (see sequence_game)."""
    return sequence_game(ctx, name, renewer, record, kept, launcher=launcher)


# --- one key, several games ----------------------------------------------------

@case
def product_keeps_games_apart(ctx):
    folder = ctx.fresh_dir("product-keys")
    keys = openssl_keys(folder, "publisher")
    renewers = {p: stamped_for(ctx, folder, keys, p) for p in ("a", "b", None)}
    expect_equal(product_resource(renewers["b"]), b"b", "stamped product")
    # Game A's records run far ahead of B's: accepted by B, they would lock B's
    # players out of B's own releases.
    for_a = openssl_signed_record(keys, expires=FUTURE, sequence="900", product="a")
    # (what, Renewer's product, record, reason or None for an update, kept sequence after)
    rows = [
        ("game A's record to game B", "b", for_a, "record-for-another-product", b"5"),
        ("a record without a product to a Renewer with one", "b",
         openssl_signed_record(keys, expires=FUTURE, sequence="6"), "record-product-missing", b"5"),
        ("game B's own record", "b", openssl_signed_record(keys, expires=FUTURE, sequence="6", product="b"), None,
         b"6"),
        ("a record with a product to a Renewer without one", None, for_a, None, b"900"),
    ]
    # A product resource that holds no product id fails closed, whatever the record.
    renewers["bad"] = stamped_for(ctx, folder, keys, "b", name="bad")
    with open(os.path.join(folder, "bad-product.bin"), "wb") as f:
        f.write(b"kestrova beta")
    expect_equal(ctx.wine.run([ctx.tool("put_resource.exe"), win(renewers["bad"]),
                               win(os.path.join(folder, "bad-product.bin")), "RENEWER_PRODUCT"], cwd=folder), 0,
                 "put_resource")
    rows.append(("a product resource that is no product id", "bad",
                 openssl_signed_record(keys, expires=FUTURE, sequence="6", product="b"), "product-unusable", b"5"))
    for what, product, record, reason, kept in rows:
        game, server = game_with(ctx, "product", renewers[product], record)
        with server:
            result = game.run()
        if reason is None:
            expect_updated(game, server, result, b"1.0.4", what)
        else:
            expect_refused(game, server, result, what, "signature", reason)
            expect_nothing_lost(game, what)
            expect_equal(game.launcher_starts(expect=False), [], what + ": launcher started")
        expect_equal(game.read(KEPT), kept, what + ": kept sequence")

    # The tool signs the product line where OpenSSL finds it, and verify
    # checks the product it is told. Stamped again, a product is replaced,
    # and never left behind by a stamp without one.
    record_path = os.path.join(folder, "record.txt")
    with open(record_path, "wb") as f:
        f.write(tool_record(ctx, folder, keys, product="kestrova-beta"))
    fields = record_fields(open(record_path, "rb").read())
    expect_equal(fields["remoteLatestLauncherProduct"], "kestrova-beta", "record --product")
    out = tool(ctx, ["verify", "--public-key", win(keys.public), win(record_path), "--product", "kestrova-beta"],
               folder, "verify --product")
    expect(b"product kestrova-beta" in out, "verify shows the product: %r" % out)
    code, _, err = publisher(ctx, ["verify", "--public-key", win(keys.public), win(record_path), "--product",
                                   "kestrova"], folder)
    expect(code == 1 and "record-for-another-product" in err, "verify for another product: %d %s" % (code, err))
    for what, args, says in (("record", ["record", "--version", "1", "--url", "/a.exe", "--package", "x.exe"],
                              "product-option-malformed"),
                             ("stamp", ["stamp", win(renewers["a"]), win(keys.public)], "product-option-malformed")):
        code, _, err = publisher(ctx, args + ["--product", "kestrova beta"], folder)
        expect(code == 1 and says in err, "%s --product with a blank: %d %s" % (what, code, err))
    expect_equal(product_resource(renewers["a"]), b"a", "product after a refused stamp")
    code, _, err = publisher(ctx, ["stamp", win(renewers["a"]), win(keys.public)], folder)
    expect(code == 1 and "product-stamped-already" in err, "stamp again without --product: %d %s" % (code, err))
    expect_equal(product_resource(renewers["a"]), b"a", "product after a stamp without one")
    tool(ctx, ["stamp", win(renewers["a"]), win(keys.public), "--product", "a2"], folder, "stamp another product")
    expect_equal(product_resource(renewers["a"]), b"a2", "product after stamping another")


# --- numbers that cannot jam ---------------------------------------------------

def publish_args(www, package, keys, *more):
    return ["publish", win(www), "--version", "1.0.4", "--package", win(package), "--private-key",
            win(keys.private), "--product", "kestrova"] + list(more)


def published_sequence(www):
    with open(os.path.join(www, RECORD_NAME), "rb") as f:
        return int(record_fields(f.read())["remoteLatestLauncherSequence"])


@case
def publish_sequence_cannot_jam(ctx):
    folder = ctx.fresh_dir("publish-jam")
    keys = tool_keys(ctx, folder, "publisher")
    stranger = openssl_keys(folder, "stranger")
    package = os.path.join(folder, "setup.exe")
    with open(package, "wb") as f:
        f.write(PACKAGE)

    # A fresh web root numbers from the clock; the next publish, at once,
    # above it.
    www = os.path.join(folder, "www")
    before = int(time.time())
    tool(ctx, publish_args(www, package, keys), folder, "publish into an empty folder")
    first = published_sequence(www)
    expect(before <= first <= int(time.time()) + 1, "first sequence %d, clock from %d" % (first, before))
    tool(ctx, publish_args(www, package, keys), folder, "publish again")
    second = published_sequence(www)
    expect(second > first, "second sequence %d after %d" % (second, first))
    # A published number ahead of the clock (two publishes in one second, or
    # a second signing machine whose clock is ahead) is stepped by one.
    ahead = int(time.time()) + 100000
    tool(ctx, publish_args(www, package, keys, "--sequence", str(ahead)), folder, "publish ahead of the clock")
    tool(ctx, publish_args(www, package, keys), folder, "publish after it")
    expect_equal(published_sequence(www), ahead + 1, "sequence after one ahead of the clock")

    # Records planted by someone who can write the web root but holds no key:
    # never built on. An expired record of our own is.
    forged = {
        "unsigned": openssl_signed_record(stranger, sequence=str(MAX_SEQUENCE - 1)).replace(
            b"remoteLatestLauncherSignature", b"remoteLatestLauncherNote"),
        "signed by another key": openssl_signed_record(stranger, sequence=str(MAX_SEQUENCE - 1), product="kestrova"),
        "ours, for another product": openssl_signed_record(
            KeyPair(folder, "publisher"), sequence=str(MAX_SEQUENCE - 1), product="kestrova-beta"),
    }
    reasons = {"unsigned": "signature-missing", "signed by another key": "signature-invalid",
               "ours, for another product": "record-for-another-product"}
    for what, record in forged.items():
        planted = os.path.join(folder, "www-" + what.replace(" ", "-").replace(",", ""))
        os.makedirs(planted)
        with open(os.path.join(planted, RECORD_NAME), "wb") as f:
            f.write(record)
        code, _, err = publisher(ctx, publish_args(planted, package, keys), folder)
        expect(code == 1 and "published-record-unverified" in err and reasons[what] in err,
               "%s: publish over it: %d %s" % (what, code, err))
        expect_equal(open(os.path.join(planted, RECORD_NAME), "rb").read(), record, what + ": record after")
        expect_equal(os.listdir(planted), [RECORD_NAME], what + ": files after")
        # Told the number, the publisher takes over the folder again.
        tool(ctx, publish_args(planted, package, keys, "--sequence", str(first)), folder, what + ": --sequence")
        expect_equal(published_sequence(planted), first, what + ": sequence given")
    expired = os.path.join(folder, "www-expired")
    os.makedirs(expired)
    with open(os.path.join(expired, RECORD_NAME), "wb") as f:
        f.write(openssl_signed_record(KeyPair(folder, "publisher"), expires=PAST, sequence=str(ahead),
                                      product="kestrova"))
    tool(ctx, publish_args(expired, package, keys), folder, "publish over our own expired record")
    expect_equal(published_sequence(expired), ahead + 1, "sequence after our own expired record")


# --- an expiry that cannot lock players out -------------------------------------

@case
def expired_record_starts_the_launcher(ctx):
    folder = ctx.fresh_dir("expired-keys")
    keys = openssl_keys(folder, "publisher")
    renewer = stamped_for(ctx, folder, keys, "kestrova")
    expired = openssl_signed_record(keys, expires=PAST, sequence="6", product="kestrova")
    for version in ("1.0.4", "1.0.3"):  # an update it would name, and the current launcher
        what = "expired record naming %s" % version
        record = openssl_signed_record(keys, version=version, expires=PAST, sequence="6", product="kestrova")
        game, server = game_with(ctx, "expired", renewer, record)
        with server:
            result = game.run()
        expect_equal(result.code, 0, what + ": exit code")
        expect_equal(result.trace.console_opened, 0, what + ": consoles opened")
        expect_equal(len(game.launcher_starts()), 1, what + ": launcher starts")
        expect_equal(result.trace.last_diagnosis("renewer"), ("renewer", "signature", "record-expired"),
                     what + ": diagnosis")
        expect_equal(server.requests, [request_bytes(VERSION_PATH)], what + ": requests")
        # Not acted on: nothing downloaded, no version written, no sequence kept.
        expect_folder_unchanged(game, what)
        expect_equal(game.installer_starts(expect=False), [], what + ": Installer starts")
    # Nothing to start: refused as before.
    game, server = game_with(ctx, "expired-no-launcher", renewer, expired, launcher=False)
    with server:
        result = game.run()
    expect_refused(game, server, result, "expired record, no launcher", "signature", "record-expired")
    expect_nothing_lost(game, "expired record, no launcher")
    # Only a genuine record: a forged expired one still fails closed.
    forged = openssl_signed_record(openssl_keys(folder, "stranger"), expires=PAST, sequence="6", product="kestrova")
    game, server = game_with(ctx, "expired-forged", renewer, forged)
    with server:
        result = game.run()
    expect_refused(game, server, result, "forged expired record", "signature", "signature-invalid")
    expect_equal(game.launcher_starts(expect=False), [], "forged expired record: launcher started")


@case
def records_expire_by_default(ctx):
    folder = ctx.fresh_dir("default-expiry")
    keys = tool_keys(ctx, folder, "publisher")
    package = os.path.join(folder, "setup.exe")
    with open(package, "wb") as f:
        f.write(PACKAGE)
    www = os.path.join(folder, "www")
    before = datetime.datetime.utcnow().replace(microsecond=0)
    tool(ctx, ["publish", win(www), "--version", "1.0.4", "--package", win(package), "--private-key",
               win(keys.private)], folder, "publish without --expires")
    after = datetime.datetime.utcnow()
    record_path = os.path.join(www, RECORD_NAME)
    fields = record_fields(open(record_path, "rb").read())
    expect("remoteLatestLauncherExpires" in fields, "publish without --expires wrote no expiry: %r" % fields)
    expires = datetime.datetime.strptime(fields["remoteLatestLauncherExpires"], "%Y-%m-%dT%H:%M:%SZ")
    expect(before + datetime.timedelta(days=30) <= expires <= after + datetime.timedelta(days=30),
           "default expiry %s, published between %s and %s" % (expires, before, after))
    code, out, err = publisher(ctx, ["verify", "--public-key", win(keys.public), win(record_path)], folder)
    expect(code == 0 and b"good until" in out and "warning" not in err, "verify, 30 days left: %d %s" % (code, err))

    record = ["record", "--version", "1.0.4", "--url", "/a.exe", "--package", win(package)]
    out = tool(ctx, record + ["--no-expiry"], folder, "record --no-expiry")
    expect("remoteLatestLauncherExpires" not in record_fields(out), "record --no-expiry: %r" % out)
    code, _, err = publisher(ctx, record + ["--no-expiry", "--expires", FUTURE], folder)
    expect(code == 2 and "do not go together" in err, "--expires with --no-expiry: %d %s" % (code, err))

    # Fewer than 7 days left: verify says so, and still verifies.
    soon = (datetime.datetime.utcnow() + datetime.timedelta(days=6, hours=23)).strftime("%Y-%m-%dT%H:%M:%SZ")
    soon_path = os.path.join(folder, "soon.txt")
    with open(soon_path, "wb") as f:
        f.write(tool(ctx, record + ["--private-key", win(keys.private), "--expires", soon], folder, "record soon"))
    code, out, err = publisher(ctx, ["verify", "--public-key", win(keys.public), win(soon_path)], folder)
    expect(code == 0 and b"the record verifies" in out, "verify, under 7 days left: %d %r" % (code, out))
    expect("warning: the record expires in 6 days and 2" in err and soon in err,
           "verify, under 7 days left: stderr %r" % err)


# --- keys kept safe ---------------------------------------------------------------

@case
def keys_kept_safe(ctx):
    folder = ctx.fresh_dir("key-safety")
    keys = tool_keys(ctx, folder, "publisher")
    # Readable by their maker only: Wine keeps a file's access list as its
    # Unix mode, and grants nothing to others here, where a file the tool
    # writes otherwise is readable by all.
    tool(ctx, ["config", win(os.path.join(folder, "config.dat")), "--record-url", "https://h/r"], folder, "config")
    expect(os.stat(os.path.join(folder, "config.dat")).st_mode & stat.S_IROTH, "an ordinary file is not o+r here")
    for path in (keys.private, keys.public):
        mode = os.stat(path).st_mode
        expect(mode & 0o007 == 0, "%s: mode %o grants others access" % (os.path.basename(path), mode))

    # Never over an existing file, nor half a pair.
    with open(keys.private, "rb") as f:
        private = f.read()
    for what, args, existing in (("over the private key", [win(keys.private), "new-public.pem"], keys.private),
                                 ("over the public key", ["new-private.pem", win(keys.public)], keys.public)):
        code, _, err = publisher(ctx, ["keygen"] + args, folder)
        expect(code == 1 and "file-exists" in err and os.path.basename(existing) in err,
               "keygen %s: %d %s" % (what, code, err))
        for made in ("new-public.pem", "new-private.pem"):
            expect(not os.path.exists(os.path.join(folder, made)), "keygen %s wrote %s" % (what, made))
    expect_equal(open(keys.private, "rb").read(), private, "private key after refused keygens")

    # Keys OpenSSL encrypted with a password sign, the password read from a file.
    with open(os.path.join(folder, "password.txt"), "w") as f:
        f.write("correct horse battery\n")
    # The tool takes the first line without its line end, LF or CR LF.
    with open(os.path.join(folder, "password-crlf.txt"), "w", newline="") as f:
        f.write("correct horse battery\r\nnot the password\r\n")
    with open(os.path.join(folder, "wrong.txt"), "w") as f:
        f.write("correct horse\n")
    encrypted = {
        "genpkey -aes256": ["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-aes256",
                            "-pass", "file:password.txt", "-out", "genpkey.pem"],
        "pkcs8 -v2 aes-256-cbc, HMAC-SHA-1": ["pkcs8", "-topk8", "-v2", "aes-256-cbc", "-v2prf", "hmacWithSHA1",
                                              "-in", keys.private, "-passout", "file:password.txt", "-out",
                                              "pkcs8.pem"],
    }
    package = os.path.join(folder, "setup.exe")
    with open(package, "wb") as f:
        f.write(PACKAGE)
    record = ["record", "--version", "1.0.4", "--url", PACKAGE_PATH, "--package", win(package), "--private-key"]
    for (what, args), pass_file in zip(encrypted.items(), ("password.txt", "password-crlf.txt")):
        openssl(args, folder)
        key_file = os.path.join(folder, args[args.index("-out") + 1])
        public = os.path.join(folder, "public-%s.pem" % os.path.basename(key_file))
        openssl(["pkey", "-in", key_file, "-passin", "file:password.txt", "-pubout", "-out", public], folder)
        out = tool(ctx, record + [win(key_file), "--pass-file", pass_file], folder, what)
        signed = os.path.join(folder, "signed.txt")
        with open(signed, "wb") as f:
            f.write(out)
        tool(ctx, ["verify", "--public-key", win(public), win(signed)], folder, what + ": verify")
        # And a Renewer with the public key takes the record.
        server = ScriptedServer({VERSION_PATH: ok(out), PACKAGE_PATH: ok(PACKAGE)})
        game = Game(ctx, "encrypted-key", port=server.port)
        stamp(ctx, game, public)
        with server:
            result = game.run()
        expect_updated(game, server, result, b"1.0.4", what)
    scrypt = ["pkcs8", "-topk8", "-v2", "aes-256-cbc", "-scrypt", "-in", keys.private, "-passout",
              "file:password.txt", "-out", "scrypt.pem"]
    openssl(scrypt, folder)
    # (what, arguments after --private-key, exit code, reason)
    refusals = [
        ("wrong password", ["genpkey.pem", "--pass-file", "wrong.txt"], 1, "private-key-password-wrong"),
        ("no --pass-file", ["genpkey.pem"], 1, "private-key-encrypted"),
        ("password file missing", ["genpkey.pem", "--pass-file", "missing.txt"], 1, "missing.txt: file-unreadable"),
        ("scrypt", ["scrypt.pem", "--pass-file", "password.txt"], 1, "private-key-cipher-unsupported"),
    ]
    for what, args, wanted, says in refusals:
        code, out, err = publisher(ctx, record + args, folder)
        expect(code == wanted and says in err and out == b"", "%s: %d %r %s" % (what, code, out, err))
    code, _, err = publisher(ctx, record[:-1] + ["--pass-file", "password.txt"], folder)
    expect(code == 2 and "--pass-file goes with --private-key" in err, "--pass-file alone: %d %s" % (code, err))


# --- no unsigned release or plain-HTTP game by accident ----------------------------

@case
def release_refused_without_a_key(ctx):
    # A copy of the release command whose next step, installing what is
    # missing, only leaves a mark: a check that let the build go on would
    # show, without building anything.
    folder = ctx.fresh_dir("release-without-key")
    tools = os.path.join(folder, "tools")
    os.makedirs(tools)
    for name in ("release.sh", "release.py"):
        shutil.copy(os.path.join(ROOT, "tools", name), tools)
    mark = os.path.join(folder, "went-on")
    with open(os.path.join(tools, "install-deps.sh"), "w") as f:
        f.write("#!/bin/sh\ntouch %s\nexit 3\n" % mark)
    os.chmod(os.path.join(tools, "install-deps.sh"), 0o755)
    # (arguments, refused)
    for args, refused in (([], True), (["--sign", "c.pem", "k.pem"], True), (["--unsigned"], False),
                          (["--public-key", "renewer-public.pem"], False)):
        if os.path.exists(mark):
            os.remove(mark)
        done = subprocess.run(["bash", os.path.join(tools, "release.sh")] + args, cwd=folder,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        err = done.stderr.decode("utf-8", "replace")
        what = "release.sh %s" % " ".join(args)
        if refused:
            expect(done.returncode == 1 and "no --public-key given" in err and "--unsigned" in err,
                   "%s: %d %s" % (what, done.returncode, err))
            expect(not os.path.exists(mark), what + ": went on to install and build")
        else:
            expect(done.returncode == 3 and os.path.exists(mark), "%s: not let through: %d %s"
                   % (what, done.returncode, err))
    expect(not os.path.exists(os.path.join(folder, "dist")), "a dist folder was made")
    # release.py, which packs the zip, asks the same.
    done = subprocess.run(["python3", os.path.join(tools, "release.py"), "--programs", folder, "--version", "1.0.0",
                           "--out", os.path.join(folder, "dist")], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    expect(done.returncode == 2 and b"--public-key --unsigned is required" in done.stderr,
           "release.py without a key: %d %r" % (done.returncode, done.stderr))


@case
def config_warns_of_plain_http(ctx):
    folder = ctx.fresh_dir("config-http-keys")
    keys = tool_keys(ctx, folder, "publisher")
    # (what, config options, stamped, warned)
    rows = [
        ("http URL, Renewer without a key", ["--record-url", "http://updates.example.com/r"], False, True),
        ("HTTP URL in capitals, Renewer without a key", ["--record-url", "HTTP://updates.example.com/r"], False,
         True),
        ("host and port, Renewer without a key", ["--host", "updates.example.com", "--port", "80"], False, True),
        ("https URL, Renewer without a key", ["--record-url", "https://updates.example.com/r"], False, False),
        ("http URL, stamped Renewer", ["--record-url", "http://updates.example.com/r"], True, False),
    ]
    for what, options, stamped, warned in rows:
        game = Game(ctx, "config-http", port=None)
        if stamped:
            stamp(ctx, game, keys.public)
        code, out, err = publisher(ctx, ["config", win(game.path("Bin/config.dat"))] + options, game.root)
        expect_equal(code, 0, what + ": exit code (%s)" % err)
        expect(game.read("Bin/config.dat") is not None, what + ": config.dat not written")
        says = "plain HTTP" in err and win(game.path("Renewer.exe")).lower() in err.lower() and "carries no public key" in err
        expect_equal(says, warned, what + ": warned (stderr %r)" % err)
