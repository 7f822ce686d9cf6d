"""The https cases' own certificate authority and server certificates, made
with openssl once per state folder, and trusted inside the test's Wine prefix
only (never by the machine).

    certs = test_certificates(ctx)     # dict: name -> (certificate, key)
      "localhost"  signed by the authority, for the name localhost
      "other-name" signed by the authority, for example.com only
      "expired"    signed by the authority, for localhost, expired in 2020
      "self"       for localhost, signed by itself: no authority vouches for it
"""
import hashlib
import os
import shutil
import subprocess

from harness import need_program

CA_CONFIG = """[ca]
default_ca = test
[test]
database = %(dir)s/index.txt
serial = %(dir)s/serial
new_certs_dir = %(dir)s
certificate = %(dir)s/ca.pem
private_key = %(dir)s/ca.key
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
[any]
commonName = supplied
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:${ENV::SERVER_NAME}
authorityKeyIdentifier = keyid
"""

# EC keys: made in milliseconds, where RSA keys take a while.
NEW_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
# Valid from 2020, so that a certificate can be made to have expired under
# an authority that was valid then.
LONG_AGO = "20200101000000Z"
FAR_AHEAD = "20491231000000Z"


def _openssl(args, cwd, server_name="localhost"):
    # The configuration names the server through the environment; openssl
    # reads it on every command, whichever section is used.
    env = dict(os.environ, SERVER_NAME=server_name)
    result = subprocess.run([need_program("openssl")] + args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise AssertionError("openssl %s failed: %s" % (args[0], result.stdout.decode(errors="replace")))


def _sign(folder, name, server_name, start, end):
    _openssl(["req", "-new"] + NEW_KEY + ["-keyout", name + ".key", "-out", name + ".csr", "-subj",
                                          "/CN=" + server_name], folder)
    _openssl(["ca", "-batch", "-config", "ca.cnf", "-extensions", "server", "-startdate", start, "-enddate", end,
              "-notext", "-in", name + ".csr", "-out", name + ".pem"], folder, server_name)


def _der_item(data, at):
    """The tag, the content's start and its end of the DER item at `at`."""
    tag, length, at = data[at], data[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length, at = int.from_bytes(data[at:at + count], "big"), at + count
    return tag, at, at + length


def _signature_is_full_width(pem_path):
    """True when both integers of the certificate's ECDSA signature take
    their whole 32 bytes. Wine's chain check refuses a certificate whose r or
    s has leading zero bytes (about one signature in 128), with WinHTTP error
    12157, although Windows and OpenSSL accept it: a test made on such a
    certificate fails for no fault of Renewer's."""
    der = subprocess.run([need_program("openssl"), "x509", "-in", pem_path, "-outform", "DER"],
                         stdout=subprocess.PIPE, check=True).stdout
    _, at, _ = _der_item(der, 0)               # the certificate's SEQUENCE
    _, _, at = _der_item(der, at)              # past the signed part
    _, _, at = _der_item(der, at)              # past the algorithm
    _, bits, _ = _der_item(der, at)            # the signature's BIT STRING
    _, at, _ = _der_item(der, bits + 1)        # SEQUENCE { r, s }, past the unused-bits byte
    for _ in range(2):
        _, value, after = _der_item(der, at)
        integer = der[value:after].lstrip(b"\0")
        if len(integer) != 32:
            return False
        at = after
    return True


def _make(folder):
    """Makes the authority and the certificates again until every signature
    is full width (see _signature_is_full_width)."""
    for _ in range(20):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        _make_once(folder)
        names = ("ca", "localhost", "other-name", "expired", "self")
        if all(_signature_is_full_width(os.path.join(folder, n + ".pem")) for n in names):
            open(os.path.join(folder, "done"), "w").close()
            return
    raise AssertionError("openssl made no certificates with full-width signatures in 20 tries")


def _make_once(folder):
    os.makedirs(folder)
    with open(os.path.join(folder, "ca.cnf"), "w") as f:
        f.write(CA_CONFIG % {"dir": folder})
    open(os.path.join(folder, "index.txt"), "w").close()
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("1000\n")
    _openssl(["req", "-new"] + NEW_KEY + ["-keyout", "ca.key", "-out", "ca.csr", "-subj", "/CN=Renewer Test CA"],
             folder)
    _openssl(["ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "ca.key", "-extensions", "authority",
              "-startdate", LONG_AGO, "-enddate", FAR_AHEAD, "-notext", "-in", "ca.csr", "-out", "ca.pem"], folder)
    _openssl(["x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der"], folder)
    _sign(folder, "localhost", "localhost", LONG_AGO, FAR_AHEAD)
    _sign(folder, "other-name", "example.com", LONG_AGO, FAR_AHEAD)
    _sign(folder, "expired", "localhost", LONG_AGO, "20200201000000Z")
    _openssl(["req", "-x509"] + NEW_KEY + ["-keyout", "self.key", "-out", "self.pem", "-days", "3650", "-subj",
                                           "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"], folder)


def _trust(ctx, folder):
    """Adds the authority to the prefix's Root store, once per prefix and
    authority: a marker inside the prefix names the one it holds."""
    with open(os.path.join(folder, "ca.der"), "rb") as f:
        fingerprint = hashlib.sha256(f.read()).hexdigest()
    marker = os.path.join(ctx.wine.prefix, "renewer-test-ca")
    if os.path.exists(marker) and open(marker).read() == fingerprint:
        return
    der = "Z:" + os.path.join(folder, "ca.der").replace("/", "\\")
    code = ctx.wine.run([ctx.tool("trust_ca.exe"), der], cwd=folder)
    if code != 0:
        raise AssertionError("trust_ca could not add the test authority (exit code %d)" % code)
    with open(marker, "w") as f:
        f.write(fingerprint)


def test_certificates(ctx):
    folder = os.path.join(ctx.state_dir, "tls")
    if not os.path.exists(os.path.join(folder, "done")):
        _make(folder)
    _trust(ctx, folder)
    return {name: (os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
            for name in ("localhost", "other-name", "expired", "self")}
