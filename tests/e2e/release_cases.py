"""The release a publisher ships: the zip tools/release.sh writes, unpacked
and run as it is, stamped with a key and Authenticode-signed by
tools/release.py (the packing release.sh ends with), and the version
resource every program carries."""
import hashlib
import os
import shutil
import socket
import subprocess
import zipfile

from game import Game
from harness import need_program
from pe_resources import key_resource, product_resource, version_info
from renewer_cases import PACKAGE_PATH, RECORD, VERSION_PATH, case, expect, expect_equal
from scripted_server import ScriptedServer, ok
from signing_cases import (FUTURE, drop_key, expect_refused, openssl, openssl_keys, openssl_signed_record, publisher,
                           win)

RELEASE_PY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "release.py")
PROGRAMS = ("Renewer.exe", "Installer.exe", "RenewerPublish.exe")
ZIP_LAYOUT = ["README.txt", "LICENSE.txt", "game/Renewer.exe", "game/Bin/Installer.exe",
              "publisher/RenewerPublish.exe"]
EPOCH = "1700000000"  # any fixed commit time; the zip's bytes depend on it

RELEASE_CASES = {}


def release_case(fn):
    """A case of the release zip's programs, which are 32-bit: run.py lists
    these only for the build it is given the release with."""
    RELEASE_CASES[fn.__name__] = fn
    return fn


def expect_version_resources(ctx, folder, what):
    """Each program's VERSIONINFO names the project's version and itself, and
    the publisher tool prints the same version."""
    expect(ctx.project_version, "the project's version was not given to the cases")
    numbers = tuple(int(n) for n in ctx.project_version.split(".")) + (0,)
    for name in PROGRAMS:
        with open(os.path.join(folder, name), "rb") as f:
            info = version_info(f.read())
        label = "%s: %s" % (what, name)
        for key, wanted in (("FileVersionNumbers", numbers), ("ProductVersionNumbers", numbers),
                            ("FileVersion", ctx.project_version), ("ProductVersion", ctx.project_version),
                            ("ProductName", "Renewer"), ("OriginalFilename", name),
                            ("LegalCopyright", "Copyright (c) the Renewer authors")):
            expect_equal(info.get(key), wanted, label + ": " + key)
        expect(info.get("FileDescription"), label + ": no FileDescription")
    done = subprocess.run(["wine", os.path.join(folder, "RenewerPublish.exe"), "--version"], cwd=folder,
                          env=ctx.wine.env(trace=False), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    expect_equal((done.returncode, done.stdout), (0, b"RenewerPublish %s\n" % ctx.project_version.encode()),
                 what + ": RenewerPublish --version")


@case
def version_resources(ctx):
    expect_version_resources(ctx, ctx.win_build, "build")


def unpack(archive, folder):
    """Unpacks a release zip; returns {name: bytes} in the zip's order."""
    with zipfile.ZipFile(archive) as z:
        contents = {name: z.read(name) for name in z.namelist()}
    for name, data in contents.items():
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return contents


def released(ctx, name):
    """The release under test, unpacked into a fresh folder; returns
    (folder, flat folder of the three programs as release.py takes them)."""
    if not ctx.release or not os.path.isfile(ctx.release):
        raise AssertionError("no release zip at %r: run tools/release.sh, or configure the tests with "
                             "-DRENEWER_E2E_RELEASE_DIR=<its dist folder>" % ctx.release)
    folder = ctx.fresh_dir(name)
    expect_equal(list(unpack(ctx.release, folder)), ZIP_LAYOUT, "the release zip's listing")
    programs = os.path.join(folder, "programs")
    os.makedirs(programs)
    for rel in ZIP_LAYOUT[2:]:
        shutil.copyfile(os.path.join(folder, *rel.split("/")), os.path.join(programs, os.path.basename(rel)))
    return folder, programs


def run_release_py(ctx, programs, out, *options):
    """Runs tools/release.py on `programs` with `options`; returns its exit
    code and output."""
    env = ctx.wine.env(trace=False, extra={"SOURCE_DATE_EPOCH": EPOCH})
    done = subprocess.run(["python3", RELEASE_PY, "--programs", programs, "--version", ctx.project_version,
                           "--out", out] + list(options), env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def repack(ctx, programs, out, *options):
    """Runs tools/release.py on `programs` with `options`; returns the
    folder its zip was unpacked into, and the zip's bytes."""
    code, output = run_release_py(ctx, programs, out, *options)
    expect_equal(code, 0, "release.py %s: exit code (%s)" % (" ".join(options), output))
    archive = os.path.join(out, "renewer-%s.zip" % ctx.project_version)
    with open(archive, "rb") as f:
        data = f.read()
    with open(os.path.join(out, "SHA256SUMS")) as f:
        expect_equal(f.read(), "%s  %s\n" % (hashlib.sha256(data).hexdigest(), os.path.basename(archive)),
                     "SHA256SUMS")
    unpacked = os.path.join(out, "unpacked")
    expect_equal(list(unpack(archive, unpacked)), ZIP_LAYOUT, "listing of the zip release.py wrote")
    return unpacked, data


def update_cycle(ctx, name, game_dir, record, what):
    """The released game folder (`game_dir`: Renewer.exe and Bin/Installer.exe)
    with a config.dat, an old launcher and a server: Renewer updates, the
    released Installer runs the package, and the next run starts the new
    launcher."""
    package_image = os.path.join(ctx.fresh_dir(name + "-package"), "setup.exe")
    ctx.standin(package_image, "copyself Bin\\Portico.exe new\nwrite Bin\\installed.txt 1.0.4")
    with open(package_image, "rb") as f:
        package = f.read()
    if record is None:
        record = RECORD
    elif callable(record):
        record = record(package)
    server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(package)})
    game = Game(ctx, name, port=server.port, installer=False)
    shutil.copyfile(os.path.join(game_dir, "Renewer.exe"), game.path("Renewer.exe"))
    shutil.copyfile(os.path.join(game_dir, "Bin", "Installer.exe"), game.path("Bin/Installer.exe"))
    ctx.standin(game.path("Bin/Portico.exe"), "tag old")
    with server:
        first = game.run()
        expect_equal(first.code, 0, what + ": first run exit code")
        game.wait_until_gone("tempKestrova2013New.exe")
        expect_equal(game.read("Bin/installed.txt"), b"1.0.4", what + ": package's work")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.4", what + ": version file")
        second = game.run()
    expect_equal(second.code, 0, what + ": second run exit code")
    starts = game.launcher_starts()
    expect_equal([(s[0], s[1]) for s in starts], [("new", ".\\Bin\\Portico.exe -popupwindow")],
                 what + ": launcher starts")
    expect_equal(len(server.requests), 3, what + ": requests")


def signed_record_for(keys, product=None):
    return lambda package: openssl_signed_record(keys, package=package, expires=FUTURE, product=product)


def expect_refuses_unsigned(ctx, name, renewer, keys, what):
    """A record naming size and hash, the signature dropped, is refused."""
    record = drop_key(openssl_signed_record(keys, expires=FUTURE), "remoteLatestLauncherSignature")
    server = ScriptedServer({VERSION_PATH: ok(record)})
    game = Game(ctx, name, port=server.port)
    shutil.copyfile(renewer, game.path("Renewer.exe"))
    with server:
        result = game.run()
    expect_refused(game, server, result, what, "signature", "signature-missing")


@release_case
def release_updates_a_game(ctx):
    folder, programs = released(ctx, "release")
    expect_version_resources(ctx, programs, "release")
    expect_equal(key_resource(open(os.path.join(programs, "Renewer.exe"), "rb").read()), None,
                 "key resource of the unstamped release")
    update_cycle(ctx, "release-game", os.path.join(folder, "game"), None, "released game folder")


@release_case
def release_stamped_with_a_public_key(ctx):
    folder, programs = released(ctx, "release-stamped")
    keys = openssl_keys(folder, "publisher")
    stamping = ("--public-key", keys.public, "--product", "kestrova")
    first, first_zip = repack(ctx, programs, os.path.join(folder, "out1"), *stamping)
    _, second_zip = repack(ctx, programs, os.path.join(folder, "out2"), *stamping)
    expect(first_zip == second_zip, "two releases stamped with the same key differ")
    renewer = os.path.join(first, "game", "Renewer.exe")
    expect_equal(key_resource(open(renewer, "rb").read()), open(keys.public, "rb").read(), "stamped key")
    expect_equal(product_resource(renewer), b"kestrova", "stamped product")
    for rel in ZIP_LAYOUT[3:]:
        expect_equal(open(os.path.join(first, *rel.split("/")), "rb").read(),
                     open(os.path.join(folder, *rel.split("/")), "rb").read(), rel + " changed by stamping")
    expect_refuses_unsigned(ctx, "release-stamped-unsigned", renewer, keys, "stamped release, unsigned record")
    update_cycle(ctx, "release-stamped-game", os.path.join(first, "game"), signed_record_for(keys, "kestrova"),
                 "stamped release, signed record")


def code_signing_authority(folder):
    """A test CA and a code-signing certificate (RSA, whose signatures are
    deterministic) it issued; returns (ca.pem, cert.pem, key.pem)."""
    openssl(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days",
             "3650", "-subj", "/CN=Renewer Test Code Signing CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)
    openssl(["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.csr", "-subj",
             "/CN=Renewer Test Publisher"], folder)
    with open(os.path.join(folder, "signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    openssl(["x509", "-req", "-in", "signer.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "signer.pem", "-days", "3650", "-extfile", "signer.ext"], folder)
    return tuple(os.path.join(folder, n) for n in ("ca.pem", "signer.pem", "signer.key"))


def osslsigncode(args):
    done = subprocess.run([need_program("osslsigncode")] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace")


@release_case
def release_authenticode_signed(ctx):
    folder, programs = released(ctx, "release-signed")  # a missing zip fails the case, never skips it
    need_program("osslsigncode")  # release.py signs with it
    keys = openssl_keys(folder, "publisher")
    ca, cert, key = code_signing_authority(folder)
    stranger_ca, _, _ = code_signing_authority(ctx.fresh_dir("release-signed-stranger"))
    # Stamped, signed, signed again: the same bytes.
    stamped, _ = repack(ctx, programs, os.path.join(folder, "stamped"), "--public-key", keys.public)
    signed, signed_zip = repack(ctx, programs, os.path.join(folder, "signed"), "--public-key", keys.public,
                                "--sign", cert, key)
    _, again_zip = repack(ctx, programs, os.path.join(folder, "again"), "--public-key", keys.public,
                          "--sign", cert, key)
    expect(signed_zip == again_zip, "two releases signed with the same RSA key differ")
    # The same certificate and key from a password-protected PKCS#12 file
    # sign the same bytes.
    with open(os.path.join(folder, "p12-password.txt"), "w") as f:
        f.write("correct horse\n")
    openssl(["pkcs12", "-export", "-inkey", key, "-in", cert, "-out", "signer.p12", "-passout",
             "file:p12-password.txt"], folder)
    _, p12_zip = repack(ctx, programs, os.path.join(folder, "p12"), "--public-key", keys.public,
                        "--sign-pkcs12", os.path.join(folder, "signer.p12"),
                        "--pass-file", os.path.join(folder, "p12-password.txt"))
    expect(p12_zip == signed_zip, "the release signed from the PKCS#12 file differs")
    # A time-stamp server that does not answer fails the release: no zip
    # without the time stamp asked for.
    unreachable = socket.socket()
    unreachable.bind(("127.0.0.1", 0))
    url = "http://127.0.0.1:%d/" % unreachable.getsockname()[1]
    unreachable.close()
    out = os.path.join(folder, "timestamped")
    code, output = run_release_py(ctx, programs, out, "--public-key", keys.public, "--sign", cert, key,
                                  "--timestamp-url", url)
    expect(code == 1 and "could not sign Renewer.exe" in output and "timestamping failed" in output,
           "release.py with an unreachable time-stamp server: %d %s" % (code, output))
    expect_equal(sorted(os.listdir(out)), [], "files left by the failed release")
    # Each program verifies against the test CA only, and is the stamped
    # program once its signature is removed.
    for rel in ZIP_LAYOUT[2:]:
        program = os.path.join(signed, *rel.split("/"))
        code, out = osslsigncode(["verify", "-CAfile", ca, "-in", program])
        expect(code == 0 and "Signature verification: ok" in out, "%s: verify against the test CA:\n%s" % (rel, out))
        code, out = osslsigncode(["verify", "-CAfile", stranger_ca, "-in", program])
        expect(code != 0, "%s: verifies against another CA:\n%s" % (rel, out))
        # (How anyone checks a signed release against their own build.)
        bare = program + ".bare"
        code, out = osslsigncode(["remove-signature", "-in", program, "-out", bare])
        expect_equal(code, 0, rel + ": remove-signature (%s)" % out)
        expect(open(bare, "rb").read() == open(os.path.join(stamped, *rel.split("/")), "rb").read(),
               rel + ": differs from the stamped program once its signature is removed")
    # The signed Renewer keeps its key and version, and updates as ever.
    renewer = os.path.join(signed, "game", "Renewer.exe")
    expect_equal(key_resource(open(renewer, "rb").read()), open(keys.public, "rb").read(), "key of the signed Renewer")
    expect_equal(version_info(open(renewer, "rb").read()).get("FileVersion"), ctx.project_version,
                 "version resource of the signed Renewer")
    # The publisher tool refuses to stamp over the signature.
    code, _, err = publisher(ctx, ["stamp", win(renewer), win(keys.public)], folder)
    expect(code == 1 and "Authenticode-signed already" in err, "stamping the signed Renewer: %d %s" % (code, err))
    expect_refuses_unsigned(ctx, "release-signed-unsigned", renewer, keys, "signed release, unsigned record")
    update_cycle(ctx, "release-signed-game", os.path.join(signed, "game"), signed_record_for(keys),
                 "signed release, signed record")
