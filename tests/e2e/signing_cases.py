"""Signed releases: a Renewer.exe stamped with public keys runs only what
the publisher signed, and the publisher tool that makes keys, stamps and
signs. OpenSSL (run natively) stands for a signer nobody here wrote."""
import base64
import hashlib
import os
import re
import shutil
import struct
import subprocess

from game import Game
from harness import need_program
from messages import CONFIG_FAILED
from renewer_cases import (OLD_PACKAGE, PACKAGE, PACKAGE_PATH, VERSION_PATH, case, expect, expect_equal, expect_failure,
                           expect_nothing_lost, expect_updated, request_bytes)
from scripted_server import ScriptedServer, ok

# The publisher's page on signing; its OpenSSL recipe and crontab line are run as written.
SIGNING_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "signing.md")
FUTURE = "2099-12-31T23:59:59Z"
PAST = "2001-01-01T00:00:00Z"


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def publisher(ctx, args, cwd):
    """Runs RenewerPublish.exe under Wine; returns (exit code, stdout bytes, stderr text)."""
    done = subprocess.run(["wine", ctx.program("RenewerPublish.exe")] + list(args), cwd=cwd,
                          env=ctx.wine.env(trace=False), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def tool(ctx, args, cwd, what):
    """Runs the publisher tool where it must succeed; returns its stdout."""
    code, out, err = publisher(ctx, args, cwd)
    expect_equal(code, 0, "%s: RenewerPublish exit code (stderr: %s)" % (what, err.strip()))
    return out


def openssl(args, cwd, data=None):
    return subprocess.run([need_program("openssl")] + list(args), cwd=cwd, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=True, timeout=60).stdout


class KeyPair:
    def __init__(self, folder, name):
        self.private = os.path.join(folder, name + "-private.pem")
        self.public = os.path.join(folder, name + "-public.pem")


def tool_keys(ctx, folder, name):
    """A key pair made by the publisher tool."""
    keys = KeyPair(folder, name)
    tool(ctx, ["keygen", win(keys.private), win(keys.public)], folder, "keygen " + name)
    return keys


def openssl_keys(folder, name):
    """A key pair made by OpenSSL, as the signing page tells a Linux pipeline to."""
    keys = KeyPair(folder, name)
    openssl(["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", keys.private], folder)
    openssl(["pkey", "-in", keys.private, "-pubout", "-out", keys.public], folder)
    return keys


def stamp(ctx, game, *public_keys):
    tool(ctx, ["stamp", win(game.path("Renewer.exe"))] + [win(k) for k in public_keys], game.root, "stamp")


def tool_record(ctx, folder, keys=None, version="1.0.4", url=PACKAGE_PATH, package=PACKAGE, expires=FUTURE,
                product=None, mirrors=()):
    """The record the publisher tool writes for `package`, signed with `keys`."""
    path = os.path.join(folder, "package.exe")
    with open(path, "wb") as f:
        f.write(package)
    args = ["record", "--version", version, "--url", url, "--package", win(path)]
    if keys:
        args += ["--private-key", win(keys.private)]
    if expires:
        args += ["--expires", expires]
    if product:
        args += ["--product", product]
    for mirror in mirrors:
        args += ["--mirror", mirror]
    return tool(ctx, args, folder, "record")


def record_fields(record):
    return dict(line.split("=", 1) for line in record.decode().splitlines())


def statement(version, url, size, sha256, expires=None, sequence=None, product=None):
    lines = ["renewer-release-v1", "latestVersion=" + version, "remoteLatestLauncherUrl=" + url,
             "remoteLatestLauncherSize=%d" % size, "remoteLatestLauncherSha256=" + sha256.lower()]
    if expires is not None:
        lines.append("remoteLatestLauncherExpires=" + expires)
    if sequence is not None:
        lines.append("remoteLatestLauncherSequence=" + sequence)
    if product is not None:
        lines.append("remoteLatestLauncherProduct=" + product)
    return ("\n".join(lines) + "\n").encode()


def openssl_signed_record(keys, version="1.0.4", url=PACKAGE_PATH, package=PACKAGE, expires=None, sequence=None,
                          product=None):
    """A record signed by OpenSSL over the statement, whatever its values
    (`sequence` is the text of the sequence's value)."""
    sha = hashlib.sha256(package).hexdigest()
    der = openssl(["dgst", "-sha256", "-sign", keys.private], os.path.dirname(keys.private),
                  data=statement(version, url, len(package), sha, expires, sequence, product))
    record = "latestVersion=%s\nremoteLatestLauncherUrl=%s\nremoteLatestLauncherSize=%d\n" \
             "remoteLatestLauncherSha256=%s\n" % (version, url, len(package), sha)
    if expires is not None:
        record += "remoteLatestLauncherExpires=%s\n" % expires
    if sequence is not None:
        record += "remoteLatestLauncherSequence=%s\n" % sequence
    if product is not None:
        record += "remoteLatestLauncherProduct=%s\n" % product
    return (record + "remoteLatestLauncherSignature=%s\n" % base64.b64encode(der).decode()).encode()


def replace_value(record, key, value):
    return re.sub(rb"(?m)^" + key.encode() + rb"=.*$", (key + "=" + value).replace("\\", "\\\\").encode(), record)


def drop_key(record, key):
    return re.sub(rb"(?m)^" + key.encode() + rb"=.*\n", b"", record)


def signed_run(ctx, name, public_keys, record, package=PACKAGE, version=b"1.0.3", old_package=None,
               renewer=None, routes=None):
    """Runs a Renewer.exe stamped with `public_keys` (or the program file
    `renewer`, keys and all) against a server serving `record` and `package`."""
    server = ScriptedServer(routes or {VERSION_PATH: ok(record), PACKAGE_PATH: ok(package)})
    game = Game(ctx, name, port=server.port, version=version)
    if renewer:
        shutil.copyfile(renewer, game.path("Renewer.exe"))
    if public_keys:
        stamp(ctx, game, *public_keys)
    if old_package is not None:
        game.write("tempKestrova2013New.exe", old_package)
    with server:
        result = game.run()
    return game, server, result


def expect_refused(game, server, result, what, stage, reason):
    """The record was refused before anything was decided on it: the
    configuration-failed message, no package request, nothing written."""
    expect_failure(game, result, CONFIG_FAILED, what, stage, reason)
    expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
    expect_equal(server.requests, [request_bytes(VERSION_PATH)], what + ": requests")


# --- Renewer with keys --------------------------------------------------------

@case
def signed_update_succeeds(ctx):
    folder = ctx.fresh_dir("signed-ok-keys")
    keys = tool_keys(ctx, folder, "publisher")
    record = tool_record(ctx, folder, keys)
    sha = hashlib.sha256(PACKAGE).hexdigest()
    # The signature covers the parsed values, not the record's bytes: other
    # spellings of the same values verify too.
    records = {
        "as the tool wrote it": record,
        "hash in upper case": replace_value(record, "remoteLatestLauncherSha256", sha.upper()),
        "size with leading zeros": replace_value(record, "remoteLatestLauncherSize", "000%d" % len(PACKAGE)),
        "CR LF, reordered, with notes": b"# release notes\r\n" + b"\r\n".join(reversed(record.splitlines())) + b"\r\n",
    }
    for what, signed in records.items():
        game, server, result = signed_run(ctx, "signed-ok", [keys.public], signed)
        expect_updated(game, server, result, b"1.0.4", what)


@case
def signed_tampering_fails_closed(ctx):
    folder = ctx.fresh_dir("tamper-keys")
    keys = tool_keys(ctx, folder, "publisher")
    stranger = tool_keys(ctx, folder, "stranger")
    record = tool_record(ctx, folder, keys)
    evil = b"MZ" + b"evil package" * 1000
    fields = record_fields(record)
    signature_der = base64.b64decode(fields["remoteLatestLauncherSignature"])
    cases = [
        ("package swapped, size and hash recomputed, old signature kept",
         replace_value(replace_value(record, "remoteLatestLauncherSize", str(len(evil))),
                       "remoteLatestLauncherSha256", hashlib.sha256(evil).hexdigest()), "signature-invalid"),
        ("version changed", replace_value(record, "latestVersion", "1.0.5"), "signature-invalid"),
        ("path changed", replace_value(record, "remoteLatestLauncherUrl", "/launcher/evil.exe"), "signature-invalid"),
        ("size changed", replace_value(record, "remoteLatestLauncherSize", str(len(PACKAGE) + 1)),
         "signature-invalid"),
        ("hash changed", replace_value(record, "remoteLatestLauncherSha256", hashlib.sha256(evil).hexdigest()),
         "signature-invalid"),
        ("expiry moved later", replace_value(record, "remoteLatestLauncherExpires", "2100-01-01T00:00:00Z"),
         "signature-invalid"),
        ("expiry removed", drop_key(record, "remoteLatestLauncherExpires"), "signature-invalid"),
        ("signed by another key", tool_record(ctx, folder, stranger), "signature-invalid"),
        ("signature missing", drop_key(record, "remoteLatestLauncherSignature"), "signature-missing"),
        ("signature not base64", replace_value(record, "remoteLatestLauncherSignature", "not-a-signature"),
         "signature-malformed"),
        ("signature DER with a byte after it", replace_value(record, "remoteLatestLauncherSignature",
                                                             base64.b64encode(signature_der + b"\0").decode()),
         "signature-malformed"),
        ("signature DER cut short", replace_value(record, "remoteLatestLauncherSignature",
                                                  base64.b64encode(signature_der[:-1]).decode()),
         "signature-malformed"),
        ("hash missing", drop_key(record, "remoteLatestLauncherSha256"), "signed-key-missing"),
        # Signed over the malformed text, so the form alone is at fault.
        ("expiry without its Z", openssl_signed_record(keys, expires="2099-12-31T23:59:59"), "expiry-malformed"),
    ]
    for what, tampered, reason in cases:
        game, server, result = signed_run(ctx, "tamper", [keys.public], tampered, package=evil,
                                          old_package=OLD_PACKAGE)
        expect_refused(game, server, result, what, "signature", reason)
        expect_nothing_lost(game, what)


@case
def signed_equal_versions(ctx):
    folder = ctx.fresh_dir("signed-equal-keys")
    keys = tool_keys(ctx, folder, "publisher")
    stranger = tool_keys(ctx, folder, "stranger")
    # An unverifiable record is never acted on, the current path included.
    for what, record, reason in (("bad signature", tool_record(ctx, folder, stranger, version="1.0.3"),
                                  "signature-invalid"),
                                 ("unsigned", tool_record(ctx, folder, None, version="1.0.3"), "signature-missing")):
        game, server, result = signed_run(ctx, "signed-equal", [keys.public], record)
        expect_refused(game, server, result, what, "signature", reason)
        expect_equal(game.launcher_starts(expect=False), [], what + ": launcher started")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", what + ": version file")
    # Signed, the current path runs as ever: the launcher, no console.
    game, server, result = signed_run(ctx, "signed-equal", [keys.public],
                                      tool_record(ctx, folder, keys, version="1.0.3"))
    expect_equal(result.code, 0, "signed current: exit code")
    expect_equal(result.trace.console_opened, 0, "signed current: consoles opened")
    expect_equal(len(game.launcher_starts()), 1, "signed current: launcher starts")
    expect_equal(result.trace.diagnoses, [], "signed current: diagnoses")


@case
def signed_by_the_second_of_two_keys(ctx):
    folder = ctx.fresh_dir("rotation-keys")
    old = tool_keys(ctx, folder, "old")
    new = tool_keys(ctx, folder, "new")
    # During a rotation Renewer carries both keys; the new one signs.
    game, server, result = signed_run(ctx, "rotation", [old.public, new.public], tool_record(ctx, folder, new))
    expect_updated(game, server, result, b"1.0.4", "signed by the second key")


@case
def signed_key_resource_unusable(ctx):
    folder = ctx.fresh_dir("bad-resource-keys")
    keys = openssl_keys(folder, "publisher")
    good_pem = open(keys.public, "rb").read()
    p384 = openssl(["pkey", "-pubout"], folder, data=openssl(["genpkey", "-algorithm", "EC", "-pkeyopt",
                                                              "ec_paramgen_curve:P-384"], folder))
    resources = {
        "garbage": b"\x00\x01garbage, not a key\n",
        # (An empty resource cannot be written this way: UpdateResourceW
        # takes no data as "delete".)
        "blank lines only": b"\r\n\r\n",
        "a P-384 key": p384,
        "a private key": open(keys.private, "rb").read(),
        "a good key and a broken block": good_pem + good_pem.replace(b"MFkw", b"MFkx"),
    }
    # Every run fails closed: an update, and the current path as well.
    runs = [(what, data, "1.0.4") for what, data in resources.items()] + [("garbage", resources["garbage"], "1.0.3")]
    for what, data, version in runs:
        record = openssl_signed_record(keys, version=version, expires=FUTURE)
        server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(PACKAGE)})
        game = Game(ctx, "bad-resource", port=server.port)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        resource = os.path.join(folder, "resource.bin")
        with open(resource, "wb") as f:
            f.write(data)
        code = ctx.wine.run([ctx.tool("put_resource.exe"), win(game.path("Renewer.exe")), win(resource)],
                            cwd=game.root)
        expect_equal(code, 0, what + ": put_resource")
        with server:
            result = game.run()
        label = "%s (record names %s)" % (what, version)
        expect_refused(game, server, result, label, "signature", "public-key-unusable")
        expect_nothing_lost(game, label)
        expect_equal(game.launcher_starts(expect=False), [], label + ": launcher started")


@case
def unsigned_renewer_ignores_signature_keys(ctx):
    # Without keys, the signature and expiry keys mean nothing, whatever they hold.
    record = b"latestVersion=1.0.4\nremoteLatestLauncherUrl=/launcher/setup.exe\n" \
             b"remoteLatestLauncherSignature=garbage\nremoteLatestLauncherExpires=" + PAST.encode() + b"\n"
    game, server, result = signed_run(ctx, "unsigned", [], record)
    expect_updated(game, server, result, b"1.0.4", "unsigned Renewer")


@case
def signed_key_embedded_by_the_build(ctx):
    # tests/tools builds RenewerKeyed.exe with -DRENEWER_PUBLIC_KEY_PEM's route.
    keys = KeyPair(ctx.tools, "embedded")
    keys.private = os.path.join(ctx.tools, "embedded_private.pem")
    renewer = ctx.tool("RenewerKeyed.exe")
    game, server, result = signed_run(ctx, "embedded", [], openssl_signed_record(keys, expires=FUTURE),
                                      renewer=renewer)
    expect_updated(game, server, result, b"1.0.4", "embedded key")
    folder = ctx.fresh_dir("embedded-keys")
    game, server, result = signed_run(ctx, "embedded", [], openssl_signed_record(openssl_keys(folder, "other")),
                                      renewer=renewer)
    expect_refused(game, server, result, "embedded key, other signer", "signature", "signature-invalid")


# --- OpenSSL, both ways ------------------------------------------------------------

def signing_page_recipe():
    """The signing page's OpenSSL recipe for a Linux pipeline: its first sh block
    after the heading."""
    with open(SIGNING_PAGE, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("## Signing in a Linux pipeline with OpenSSL"):]
    return re.search(r"```sh\n(.*?)```", section, re.S).group(1)


@case
def signed_by_openssl_with_the_documented_recipe(ctx):
    folder = ctx.fresh_dir("documented-recipe")
    recipe = signing_page_recipe()
    # The recipe's own paths: the package and the private key.
    package = re.search(r"^package=(\S+)", recipe, re.M).group(1)
    key = re.search(r"^key=(\S+)", recipe, re.M).group(1)
    url = re.search(r"^url=(\S+)", recipe, re.M).group(1)
    for rel, data in ((package, PACKAGE),):
        os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
        with open(os.path.join(folder, rel), "wb") as f:
            f.write(data)
    os.makedirs(os.path.dirname(os.path.join(folder, key)), exist_ok=True)
    openssl(["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key], folder)
    openssl(["pkey", "-in", key, "-pubout", "-out", "public.pem"], folder)
    subprocess.run(["bash", "-euo", "pipefail", "-c", recipe], cwd=folder, check=True, timeout=60)
    record = open(os.path.join(folder, "remoteLauncherVersion.config"), "rb").read()
    game, server, result = signed_run(ctx, "documented-recipe-game", [os.path.join(folder, "public.pem")], record,
                                      routes={VERSION_PATH: ok(record), url: ok(PACKAGE)})
    expect_updated(game, server, result, record_fields(record)["latestVersion"].encode(), "documented recipe",
                   package_path=url)


@case
def tool_signatures_verify_with_openssl(ctx):
    folder = ctx.fresh_dir("openssl-verify")
    tool_made = tool_keys(ctx, folder, "tool")
    openssl_made = openssl_keys(folder, "openssl")
    # The tool's keys sign, and its records verify with `openssl dgst
    # -verify`; it signs with an OpenSSL key just as well.
    for what, keys in (("tool key", tool_made), ("OpenSSL key", openssl_made)):
        record = tool_record(ctx, folder, keys)
        fields = record_fields(record)
        signature = os.path.join(folder, "signature.der")
        with open(signature, "wb") as f:
            f.write(base64.b64decode(fields["remoteLatestLauncherSignature"]))
        signed = statement(fields["latestVersion"], fields["remoteLatestLauncherUrl"],
                           int(fields["remoteLatestLauncherSize"]), fields["remoteLatestLauncherSha256"],
                           fields["remoteLatestLauncherExpires"])
        for variant, text, verdict in (("statement", signed, 0), ("other statement", signed + b"x", 1)):
            with open(os.path.join(folder, "statement.txt"), "wb") as f:
                f.write(text)
            done = subprocess.run([need_program("openssl"), "dgst", "-sha256", "-verify", keys.public, "-signature",
                                   signature, "statement.txt"], cwd=folder, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
            expect_equal(done.returncode, verdict, "%s, %s: openssl dgst -verify (%s)"
                         % (what, variant, done.stdout.decode().strip()))
    # OpenSSL's public key in the tool's verify, too.
    record_path = os.path.join(folder, "record.txt")
    with open(record_path, "wb") as f:
        f.write(tool_record(ctx, folder, openssl_made))
    tool(ctx, ["verify", "--public-key", win(openssl_made.public), win(record_path)], folder, "verify")


# --- the publisher tool -------------------------------------------------------------

def with_certificate_table(program):
    """The program as Authenticode signing leaves its headers: data directory
    4 (the certificate table) in use. The table itself does not matter here."""
    data = bytearray(program)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    count = pe + 24 + (92 if magic == 0x10B else 108)
    struct.pack_into("<II", data, count + 4 + 4 * 8, len(data), 0x1000)
    return bytes(data)


@case
def publisher_publishes_a_release(ctx):
    folder = ctx.fresh_dir("publish")
    keys = tool_keys(ctx, folder, "publisher")
    www = os.path.join(folder, "www")
    package = os.path.join(folder, "setup.exe")
    with open(package, "wb") as f:
        f.write(PACKAGE)
    publish = ["publish", win(www), "--version", "1.0.4", "--package", win(package),
               "--private-key", win(keys.private), "--expires", FUTURE]
    tool(ctx, publish, folder, "publish")
    published = os.path.join(www, "launcher", "1.0.4", "setup.exe")
    expect_equal(open(published, "rb").read(), PACKAGE, "published package")
    record_path = os.path.join(www, "remoteLauncherVersion.config")
    expect_equal(record_fields(open(record_path, "rb").read())["remoteLatestLauncherUrl"],
                 "/launcher/1.0.4/setup.exe", "record's path")
    # Again with the same package (to renew the expiry, say): the package
    # stays, the record is signed anew, nothing is left behind.
    tool(ctx, publish, folder, "publish again")
    expect_equal(sorted(os.listdir(www)), ["launcher", "remoteLauncherVersion.config"], "www files")
    expect_equal(os.listdir(os.path.dirname(published)), ["setup.exe"], "package folder")
    record = open(record_path, "rb").read()

    # Another package under a published version is refused; both stay.
    with open(package, "wb") as f:
        f.write(PACKAGE + b"changed")
    code, _, err = publisher(ctx, publish, folder)
    expect_equal(code, 1, "publish over another package: exit code")
    expect("already holds another package" in err, "publish over another package: " + err)
    expect_equal(open(published, "rb").read(), PACKAGE, "published package kept")
    expect_equal(open(record_path, "rb").read(), record, "record kept")

    # What the tool published, a stamped Renewer installs.
    routes = {VERSION_PATH: ok(record), "/launcher/1.0.4/setup.exe": ok(open(published, "rb").read())}
    game, server, result = signed_run(ctx, "publish-game", [keys.public], record, routes=routes)
    expect_updated(game, server, result, b"1.0.4", "published release", package_path="/launcher/1.0.4/setup.exe")


@case
def publisher_refuses_what_it_cannot_do(ctx):
    folder = ctx.fresh_dir("publisher-refusals")
    keys = tool_keys(ctx, folder, "publisher")
    openssl(["ec", "-in", keys.private, "-no_public", "-out", "bare-sec1.pem"], folder)
    openssl(["pkcs8", "-topk8", "-nocrypt", "-in", "bare-sec1.pem", "-out", "bare.pem"], folder)
    for name, data in (("package.exe", PACKAGE), ("notexe.bin", b"<html>not a program</html>"),
                       ("garbage.pem", b"garbage\n")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    renewer = os.path.join(folder, "Renewer.exe")
    shutil.copyfile(ctx.program("Renewer.exe"), renewer)
    with open(os.path.join(folder, "Signed.exe"), "wb") as f:
        f.write(with_certificate_table(open(renewer, "rb").read()))
    expired = os.path.join(folder, "expired.txt")
    with open(expired, "wb") as f:
        f.write(openssl_signed_record(keys, expires=PAST))
    good = os.path.join(folder, "good.txt")
    with open(good, "wb") as f:
        f.write(tool_record(ctx, folder, keys))
    record = ["record", "--version", "1.0.4", "--url", "/a.exe", "--package", "package.exe"]
    # (what, arguments, exit code, what stderr must say)
    cases = [
        ("no command", [], 2, "no command"),
        ("unknown command", ["sign"], 2, "no command \"sign\""),
        ("option without its value", record + ["--expires"], 2, "--expires needs a value"),
        ("required option missing", record[:5], 2, "needs --package"),
        ("unknown option", record + ["--key", "x"], 2, "no option --key"),
        ("keygen with one file", ["keygen", "a.pem"], 2, "not given the files"),
        ("version of 20", ["record", "--version", "1" * 20, "--url", "/a.exe", "--package", "package.exe"], 1,
         "20 characters"),
        ("blank in the version", ["record", "--version", "1.0 b", "--url", "/a.exe", "--package", "package.exe"], 1,
         "blank"),
        ("path of 200", ["record", "--version", "1.0.4", "--url", "/" + "p" * 199, "--package", "package.exe"], 1,
         "200 characters"),
        ("empty path", ["record", "--version", "1.0.4", "--url", "", "--package", "package.exe"], 1, "empty"),
        ("malformed expiry", record + ["--expires", "2099-12-31"], 1, "YYYY-MM-DDTHH:MM:SSZ"),
        ("past expiry", record + ["--expires", PAST], 1, "has passed"),
        ("sequence with a leading zero", record + ["--sequence", "01"], 1, "without sign or leading zeros"),
        ("sequence of 2^63", record + ["--sequence", "9223372036854775808"], 1, "from 1 to 9223372036854775807"),
        ("package not a program", record[:6] + ["notexe.bin"], 1, "package-not-executable"),
        ("package missing", record[:6] + ["missing.exe"], 1, "cannot be read"),
        ("public key to sign", record + ["--private-key", win(keys.public)], 1, "is a public key"),
        ("key without its public point", record + ["--private-key", "bare.pem"], 1,
         "does not carry its public key"),
        ("key in the older EC form", record + ["--private-key", "bare-sec1.pem"], 1, "openssl pkcs8 -topk8"),
        ("keygen over an existing key", ["keygen", win(keys.private), "new-public.pem"], 1, "already exists"),
        ("stamp a private key", ["stamp", "Renewer.exe", win(keys.private)], 1, "holds a private key"),
        ("stamp garbage", ["stamp", "Renewer.exe", "garbage.pem"], 1,
         "garbage.pem: public-key-file-unusable: PEM block 1"),
        ("stamp a signed program", ["stamp", "Signed.exe", win(keys.public)], 1, "Authenticode-signed already"),
        ("stamp what is no program", ["stamp", "garbage.pem", win(keys.public)], 1, "not a Windows program"),
        ("verify an expired record", ["verify", "--public-key", win(keys.public), "expired.txt"], 1,
         "record-expired"),
        ("verify with another package", ["verify", "--public-key", win(keys.public), "good.txt", "notexe.bin"], 1,
         "package-size-mismatch"),
    ]
    before = {n: open(os.path.join(folder, n), "rb").read() for n in os.listdir(folder)
              if os.path.isfile(os.path.join(folder, n))}
    for what, args, wanted, says in cases:
        code, out, err = publisher(ctx, args, folder)
        expect_equal(code, wanted, what + ": exit code (stderr: %s)" % err.strip())
        expect(says in err, "%s: stderr %r does not say %r" % (what, err, says))
        if wanted != 0 and args[:1] == ["record"]:
            expect_equal(out, b"", what + ": a record printed")
    after = {n: open(os.path.join(folder, n), "rb").read() for n in before}
    expect_equal(after == before, True, "files changed by refused commands")
    expect_equal(os.path.exists(os.path.join(folder, "new-public.pem")), False, "keygen wrote half a pair")
    # And the good record verifies, with its package.
    out = tool(ctx, ["verify", "--public-key", win(keys.public), "good.txt", "package.exe"], folder, "verify")
    expect(b"matches the record" in out, "verify with the package: %r" % out)


@case
def publisher_refuses_names_a_server_drops(ctx):
    # Windows drops a trailing dot or blank from a file name and takes device
    # names for devices: a release named so would be stored under another
    # name than its record gives. Refused as the version and as the package's
    # file name, by publish and by record, before anything is written.
    folder = ctx.fresh_dir("publisher-names")
    www = os.path.join(folder, "www")
    with open(os.path.join(folder, "setup.exe"), "wb") as f:
        f.write(PACKAGE)
    # (name, what the refusal must say)
    refused = [("1.0.4.", "ends in a dot"), ("1.0.4 ", "ends in a blank"), ("CON", "device name CON"),
               ("nul.exe", "device name NUL"), ("com1", "device name COM1")]
    for name, says in refused:
        runs = [
            ("publish, version", ["publish", win(www), "--version", name, "--package", "setup.exe"]),
            ("publish, file name", ["publish", win(www), "--version", "1.0.4", "--package", name]),
            ("record, version", ["record", "--version", name, "--url", "/launcher/1.0.4/setup.exe",
                                 "--package", "setup.exe"]),
            ("record, file name", ["record", "--version", "1.0.4", "--url", "/launcher/1.0.4/" + name,
                                   "--package", "setup.exe"]),
        ]
        for what, args in runs:
            what = "%s %r" % (what, name)
            code, out, err = publisher(ctx, args, folder)
            expect_equal(code, 1, what + ": exit code (stderr: %s)" % err.strip())
            expect(says in err and ("\"%s\"" % name) in err, "%s: stderr %r does not say %r" % (what, err, says))
            expect_equal(out, b"", what + ": output")
            expect(not os.path.exists(www), what + ": www written")
    # Names that only look like those are kept.
    for version, file_name in (("1.0.4", "setup.exe"), ("com10", "console.exe")):
        if file_name != "setup.exe":
            shutil.copyfile(os.path.join(folder, "setup.exe"), os.path.join(folder, file_name))
        tool(ctx, ["publish", win(www), "--version", version, "--package", file_name], folder, "publish " + version)
        expect_equal(open(os.path.join(www, "launcher", version, file_name), "rb").read(), PACKAGE,
                     "published as %s/%s" % (version, file_name))
        out = tool(ctx, ["record", "--version", version, "--url", "/launcher/%s/%s" % (version, file_name),
                         "--package", file_name], folder, "record " + version)
        expect_equal(record_fields(out)["latestVersion"], version, "record " + version)
