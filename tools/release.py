#!/usr/bin/env python3
"""Packs built programs into the release zip a publisher ships, and
SHA256SUMS beside it. tools/release.sh builds the programs and calls this;
it is a script of its own so that the same packing runs on any build of the
programs (the end-to-end tests stamp and sign a release they unpacked).

    release.py --programs DIR --version V --out DIR
               (--public-key PUBLIC.pem... [--product ID] | --unsigned)
               [--sign CERT.pem KEY.pem | --sign-pkcs12 FILE.p12] [--pass-file FILE] [--timestamp-url URL]

The order is the only one that works: stamp the public key(s) into
Renewer.exe, then Authenticode-sign, then pack. Stamping rewrites the file,
so it would break a signature made before it.

The same programs, keys and SOURCE_DATE_EPOCH give the same zip, byte for
byte: entries in a fixed order, with fixed modes and the commit's time, and a
fixed compression level. Signing stays reproducible with an RSA key (its
signatures are deterministic) and the signing time taken from
SOURCE_DATE_EPOCH; a time-stamp server's answer carries its own time.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = ("Renewer.exe", "Installer.exe", "RenewerPublish.exe")
ZIP_EPOCH_FLOOR = 315532800  # 1980-01-01T00:00:00Z: a zip cannot say earlier


def zip_entries(work):
    """(name in the zip, file, mode), in the zip's order: laid out as the
    publisher uses them, the game folder's files where they go."""
    return [
        ("README.txt", os.path.join(ROOT, "tools", "release", "README.txt"), 0o644),
        ("LICENSE.txt", os.path.join(ROOT, "LICENSE"), 0o644),
        ("game/Renewer.exe", os.path.join(work, "Renewer.exe"), 0o755),
        ("game/Bin/Installer.exe", os.path.join(work, "Installer.exe"), 0o755),
        ("publisher/RenewerPublish.exe", os.path.join(work, "RenewerPublish.exe"), 0o755),
    ]


def fail(message):
    print("release: " + message, file=sys.stderr)
    sys.exit(1)


def windows_path(path):
    """The path as a Windows program under Wine sees it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def stamp(work, public_keys, product):
    """Stamps the keys (and the product) into Renewer.exe with the release's
    own publisher tool, which reads the resources back to check them."""
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    args = ["wine", os.path.join(work, "RenewerPublish.exe"), "stamp", windows_path(os.path.join(work, "Renewer.exe"))]
    args += [windows_path(k) for k in public_keys] + (["--product", product] if product else [])
    done = subprocess.run(args, cwd=work, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        fail("stamping failed: " + done.stderr.decode("utf-8", "replace").strip())
    print(done.stdout.decode("utf-8", "replace").strip())


def sign(work, args, epoch):
    """Authenticode-signs each program in place with osslsigncode."""
    if args.sign:
        signer = ["-certs", args.sign[0], "-key", args.sign[1]]
    else:
        signer = ["-pkcs12", args.sign_pkcs12]
    if args.pass_file:
        signer += ["-readpass", args.pass_file]
    # Without -time the signature would carry the signing machine's clock.
    common = ["-h", "sha256", "-n", "Renewer", "-time", str(epoch)]
    if args.timestamp_url:
        common += ["-ts", args.timestamp_url]
    for name in PROGRAMS:
        program = os.path.join(work, name)
        signed = program + ".signed"
        done = subprocess.run(["osslsigncode", "sign"] + signer + common + ["-in", program, "-out", signed],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=300)
        if done.returncode != 0:
            fail("osslsigncode could not sign %s:\n%s" % (name, done.stdout.decode("utf-8", "replace").strip()))
        os.replace(signed, program)
    print("signed " + ", ".join(PROGRAMS))


def write_zip(path, entries, epoch):
    stamp_time = time.gmtime(max(epoch, ZIP_EPOCH_FLOOR))[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name, source, mode in entries:
            info = zipfile.ZipInfo(name, date_time=stamp_time)
            info.create_system = 3  # Unix, so that the mode below counts
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(source, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def source_date_epoch():
    text = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not re.fullmatch(r"[0-9]{1,12}", text):
        fail("SOURCE_DATE_EPOCH must hold the commit's time in seconds (git log -1 --format=%ct)")
    return int(text)


def main():
    parser = argparse.ArgumentParser(description="Packs the release zip and SHA256SUMS. tools/release.sh "
                                     "builds the programs and gives --programs, --version and --out itself.")
    parser.add_argument("--programs", required=True, help="folder with Renewer.exe, Installer.exe, RenewerPublish.exe")
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True, help="folder for the zip and SHA256SUMS")
    keys = parser.add_mutually_exclusive_group(required=True)
    keys.add_argument("--public-key", action="append", default=[], metavar="PUBLIC.pem",
                      help="stamp this public key into Renewer.exe (again for more keys)")
    keys.add_argument("--unsigned", action="store_true",
                      help="no key: the release's Renewer.exe accepts unsigned records, so anyone between a player "
                      "and the server can make it run their program")
    parser.add_argument("--product", metavar="ID", help="stamp this product id beside the key(s)")
    signing = parser.add_mutually_exclusive_group()
    signing.add_argument("--sign", nargs=2, metavar=("CERT.pem", "KEY.pem"),
                         help="Authenticode-sign with this certificate (chain) and its private key")
    signing.add_argument("--sign-pkcs12", metavar="FILE.p12", help="Authenticode-sign with this PKCS#12 file")
    parser.add_argument("--pass-file", help="file holding the signing key's password")
    parser.add_argument("--timestamp-url", help="RFC 3161 time-stamp server (off by default)")
    args = parser.parse_args()

    if not re.fullmatch(r"[0-9A-Za-z][0-9A-Za-z.+-]*", args.version):
        fail("the version %r is not one a file name can carry" % args.version)
    if (args.pass_file or args.timestamp_url) and not (args.sign or args.sign_pkcs12):
        fail("--pass-file and --timestamp-url go with --sign or --sign-pkcs12")
    if args.product and not args.public_key:
        fail("--product goes with --public-key")
    for path in args.public_key + list(args.sign or []) + [p for p in (args.sign_pkcs12, args.pass_file) if p]:
        if not os.path.isfile(path):
            fail("%s does not exist" % path)
    epoch = source_date_epoch()

    os.makedirs(args.out, exist_ok=True)
    work = os.path.abspath(tempfile.mkdtemp(prefix="release-", dir=args.out))
    try:
        for name in PROGRAMS:
            source = os.path.join(args.programs, name)
            if not os.path.isfile(source):
                fail("%s is missing: build the programs first" % source)
            shutil.copyfile(source, os.path.join(work, name))
        if args.public_key:
            stamp(work, [os.path.abspath(k) for k in args.public_key], args.product)
        if args.sign or args.sign_pkcs12:
            sign(work, args, epoch)
        name = "renewer-%s.zip" % args.version
        archive = os.path.join(args.out, name)
        write_zip(archive + ".tmp", zip_entries(work), epoch)
        os.replace(archive + ".tmp", archive)
    finally:
        shutil.rmtree(work)
    sums = os.path.join(args.out, "SHA256SUMS")
    with open(sums, "w") as f:
        f.write("%s  %s\n" % (sha256(archive), name))
    print("wrote %s and %s" % (archive, sums))
    return 0


if __name__ == "__main__":
    sys.exit(main())
