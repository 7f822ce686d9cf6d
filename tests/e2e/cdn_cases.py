"""Packages at absolute http and https URLs, fetched through WinHTTP: nginx
serving TLS with certificates of the tests' own authority (trusted in the
test prefix only), redirects, refused certificates and URLs, and a resume
over TLS. The record stays on its own server, asked for as always."""
import hashlib
import os

from game import Game
from messages import CONFIG_FAILED, UPDATE_FAILED
from network_cases import www_folder
from nginx_server import CuttingProxy, Nginx, free_port
from renewer_cases import (OLD_PACKAGE, PACKAGE, PACKAGE_PATH, VERSION_PATH, case, expect, expect_equal, expect_failure,
                           expect_nothing_lost, expect_progress, expect_updated, request_bytes)
from scripted_server import Replies, ScriptedServer, ok
from signing_cases import stamp, tool_keys, tool_record
from tls_certs import test_certificates

# The order of the https servers: tls_ports[i] serves CERTIFICATES[i].
CERTIFICATES = ("localhost", "other-name", "expired", "self")
# A package served at about 300 KB/s: slow enough for the progress line to move.
SLOW = "location /slow/ { alias %s/launcher/; limit_rate 300k; }\n"
# An https URL that redirects to plain http on the same host and port.
TO_HTTP = "location = /to-http { return 302 http://localhost:$server_port/launcher/setup.exe; }\n"


def https_site(ctx, locations=""):
    """nginx with the package at /launcher/setup.exe: plain http on `port`,
    https on `tls_ports`, one for each of CERTIFICATES."""
    certificates = test_certificates(ctx)
    www = www_folder(ctx, "www-cdn", PACKAGE, b"")
    return Nginx(ctx.state_dir, www, tls=[certificates[name] for name in CERTIFICATES],
                 locations=locations.replace("%s", www))


def url_record(url, named=False):
    """A record naming the package at `url`; `named`: with its size and SHA-256."""
    record = b"latestVersion=1.0.4\r\nremoteLatestLauncherUrl=" + url.encode() + b"\r\n"
    if named:
        record += b"remoteLatestLauncherSize=%d\nremoteLatestLauncherSha256=%s\n" % (
            len(PACKAGE), hashlib.sha256(PACKAGE).hexdigest().encode())
    return record


def redirect(location):
    return [("send", b"HTTP/1.1 302 Found\r\nLocation: " + location.encode() + b"\r\nContent-Length: 0\r\n\r\n")]


def update_from(ctx, name, url, named=False, routes=None, earlier_package=False, record=None, public_keys=()):
    """Runs Renewer against a record server whose record names `url` (or
    serves `record`); the server also answers `routes` (redirects). With
    `public_keys`, Renewer.exe is stamped with them. Returns the game, the
    server and the run's result."""
    server = ScriptedServer(routes)
    server.routes[VERSION_PATH] = ok(record or url_record(url.replace("RECORD_PORT", str(server.port)), named))
    game = Game(ctx, name, port=server.port)
    if public_keys:
        stamp(ctx, game, *public_keys)
    if earlier_package:
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
    with server:
        result = game.run()
    # The record is fetched as always, whatever the package's URL.
    expect_equal(server.requests[:1], [request_bytes(VERSION_PATH)], name + ": record request")
    return game, server, result


def served(nginx):
    """(path, Range header, status) of every request nginx answered."""
    return [(line[0].split(" ")[1], line[1], line[2]) for line in nginx.log()]


def expect_refused(game, result, what, stage, reason):
    """Update-failed for `reason`, at once (no attempt tried again), and the
    folder as it was."""
    expect_failure(game, result, UPDATE_FAILED, what, stage, reason)
    expect_equal([d.split(": ")[1] for d in result.trace.diagnoses], [stage], what + ": diagnoses")
    expect_nothing_lost(game, what)


@case
def https_package(ctx):
    with https_site(ctx, SLOW) as nginx:
        url = "https://localhost:%d/slow/setup.exe" % nginx.tls_port
        game, server, result = update_from(ctx, "https", url, named=True)
    expect_updated(game, None, result, b"1.0.4", "https")
    expect_equal(server.paths, [VERSION_PATH], "record server's requests")
    expect_equal(served(nginx), [("/slow/setup.exe", "-", "200")], "package requests")
    percents = expect_progress(result.trace.writes[2:], "https")
    expect(any(0 < p < 99 for p in percents), "the progress line did not move: %r" % percents)


@case
def absolute_urls_redirected(ctx):
    with https_site(ctx, TO_HTTP) as nginx:
        https_url = "https://localhost:%d%s" % (nginx.tls_port, PACKAGE_PATH)
        # /r0 -> /r1 -> ... -> /r5 -> the https server
        chain = {"/r%d" % i: redirect("/r%d" % (i + 1)) for i in range(5)}
        chain["/r5"] = redirect(https_url)
        rows = [
            # (what, URL, answers, paths the record server sees after the record, nginx's requests, reason)
            ("http answered 302 to https", "http://127.0.0.1:RECORD_PORT/go", {"/go": redirect(https_url)},
             ["/go"], [(PACKAGE_PATH, "-", "200")], None),
            ("five redirects", "http://127.0.0.1:RECORD_PORT/r1", chain, ["/r1", "/r2", "/r3", "/r4", "/r5"],
             [(PACKAGE_PATH, "-", "200")], None),
            ("six redirects", "http://127.0.0.1:RECORD_PORT/r0", chain, ["/r0", "/r1", "/r2", "/r3", "/r4", "/r5"],
             [], "too-many-redirects"),
            ("https to http", "https://localhost:%d/to-http" % nginx.tls_port, {}, [], [("/to-http", "-", "302")],
             "redirect-to-http"),
        ]
        for what, url, routes, paths, package_requests, reason in rows:
            before = len(served(nginx))
            game, server, result = update_from(ctx, "redirected", url, routes=routes, earlier_package=True)
            if reason is None:
                expect_updated(game, None, result, b"1.0.4", what)
            else:
                expect_refused(game, result, what, "reply", reason)
            expect_equal(server.paths[1:], paths, what + ": record server's other requests")
            expect_equal(served(nginx)[before:], package_requests, what + ": https requests")


@case
def certificates_refused(ctx):
    with https_site(ctx) as nginx:
        for name, port in zip(CERTIFICATES[1:], nginx.tls_ports[1:]):
            url = "https://localhost:%d%s" % (port, PACKAGE_PATH)
            game, server, result = update_from(ctx, "certificate", url, earlier_package=True)
            # Refused in the handshake: never retried, nothing asked for.
            expect_refused(game, result, name, "connection", "certificate-rejected")
        expect_equal(served(nginx), [], "requests")


@case
def package_urls_elsewhere_and_refused(ctx):
    other = ScriptedServer({PACKAGE_PATH: ok(PACKAGE)})
    with other:
        url = "http://127.0.0.1:%d%s" % (other.port, PACKAGE_PATH)
        game, server, result = update_from(ctx, "http-other-port", url)
    expect_updated(game, None, result, b"1.0.4", "http on another port")
    expect_equal(server.paths, [VERSION_PATH], "record server's requests")
    expect_equal(other.paths, [PACKAGE_PATH], "other server's requests")
    head = other.requests[0].lower()
    expect(b"accept-encoding" not in head and b"range:" not in head, "package request %r" % other.requests[0])

    # Refused before anything is asked for: the record names no usable URL.
    rows = [
        ("another scheme", "ftp://localhost/launcher/setup.exe", "url-scheme-unsupported"),
        ("no // after the colon", "http:/127.0.0.1/launcher/setup.exe", "url-malformed"),
        ("port 0", "https://localhost:0/launcher/setup.exe", "url-malformed"),
    ]
    for what, url, reason in rows:
        game, server, result = update_from(ctx, "url-refused", url, earlier_package=True)
        expect_refused(game, result, what, "record", reason)
        expect_equal(result.trace.writes, [UPDATE_FAILED], what + ": console text")
        expect_equal(server.paths, [VERSION_PATH], what + ": requests")


@case
def https_reset_resumes_with_a_range(ctx):
    # The proxy cannot read HTTP inside TLS: it resets the first connection
    # after 150,000 bytes of the encrypted stream, about half the package.
    # Once with a plain record, once with a signed one whose statement names
    # the absolute URL (written by the publisher tool, checked by a stamped
    # Renewer).
    keys = tool_keys(ctx, ctx.fresh_dir("cdn-keys"), "publisher")
    for signed in (False, True):
        what = "signed record" if signed else "record"
        with https_site(ctx) as nginx, CuttingProxy(nginx.tls_port, [150000], raw=True) as proxy:
            url = "https://localhost:%d%s" % (proxy.port, PACKAGE_PATH)
            record = tool_record(ctx, os.path.dirname(keys.public), keys, url=url) if signed else None
            game, server, result = update_from(ctx, "https-resume", url, named=True, record=record,
                                               public_keys=[keys.public] if signed else [])
        if signed:
            expect("remoteLatestLauncherSignature=" in record.decode() and url in record.decode(),
                   what + ": %r" % record)
        expect_updated(game, None, result, b"1.0.4", what, diagnoses=["reply attempt 1"])
        expect_equal(result.trace.diagnoses[0].split(": ")[2], "winhttp-receive-failed",
                     what + ": first attempt's reason")
        requests = served(nginx)
        expect_equal([(p, s) for p, _, s in requests], [(PACKAGE_PATH, "200"), (PACKAGE_PATH, "206")],
                     what + ": requests")
        expect_equal(requests[0][1], "-", what + ": first request's range")
        kept = int(requests[1][1][len("bytes="):-1])
        expect(requests[1][1] == "bytes=%d-" % kept and 100000 < kept < 150000, what + ": range %r" % requests[1][1])


@case
def busy_server_through_winhttp(ctx):
    # The package at an absolute URL comes through WinHTTP: a busy answer is
    # waited for there too, after the pause its Retry-After names.
    busy = [("send", b"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 4\r\n\r\nbusy")]
    routes = {PACKAGE_PATH: Replies([busy, ok(PACKAGE)])}
    game, server, result = update_from(ctx, "winhttp-busy", "http://127.0.0.1:RECORD_PORT" + PACKAGE_PATH,
                                       routes=routes)
    expect_updated(game, None, result, b"1.0.4", "busy through WinHTTP", diagnoses=["reply attempt 1"])
    expect_equal(server.paths, [VERSION_PATH, PACKAGE_PATH, PACKAGE_PATH], "requests")
    expect(result.trace.diagnoses[0].startswith(
        "renewer: reply attempt 1: server-busy: the server is busy (status 503) and asks for a pause of 1000 ms"),
        "diagnosis %r" % result.trace.diagnoses)


# The package's head and its first third, then a reset: whatever was asked.
THIRD = len(PACKAGE) // 3
CUT_AT_A_THIRD = [("send", b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(PACKAGE) + PACKAGE[:THIRD]),
                  ("reset",)]


def mirrored_record(mirrors, named=True):
    """A record naming the package at PACKAGE_PATH on the record's server and
    at `mirrors`, in key order."""
    record = url_record(PACKAGE_PATH, named)
    for number, mirror in enumerate(mirrors, 1):
        record += b"remoteLatestLauncherMirror%d=%s\r\n" % (number, mirror.encode())
    return record


def attempt_lines(result):
    """(stage, reason) of the run's "attempt N at <place>" lines, in order."""
    return [tuple(d.split(": ")[1:3]) for d in result.trace.diagnoses if " attempt " in d]


@case
def mirror_continues_a_reset_download(ctx):
    # The record's server resets after a third of the package; the mirror
    # (nginx over TLS) holds the same file and is asked for the rest only.
    # The pieces came over Winsock and WinHTTP: the size and hash judge them.
    # Once with a plain record, once signed by the publisher tool with the
    # mirror in its statement, for a stamped Renewer.
    folder = ctx.fresh_dir("mirror-keys")
    keys = tool_keys(ctx, folder, "publisher")
    for signed in (False, True):
        what = "signed record" if signed else "record"
        with https_site(ctx) as nginx:
            mirror = "https://localhost:%d%s" % (nginx.tls_port, PACKAGE_PATH)
            record = tool_record(ctx, folder, keys, mirrors=[mirror]) if signed else mirrored_record([mirror])
            game, server, result = update_from(ctx, "mirror-resume", None, record=record,
                                               routes={PACKAGE_PATH: CUT_AT_A_THIRD},
                                               public_keys=[keys.public] if signed else [])
        if signed:
            expect(b"remoteLatestLauncherMirror1=" + mirror.encode() + b"\nremoteLatestLauncherSignature=" in record,
                   what + ": %r" % record)
        primary = "http://127.0.0.1:%d%s" % (server.port, PACKAGE_PATH)
        expect_updated(game, None, result, b"1.0.4", what, diagnoses=["reply attempt 1 at " + primary])
        expect_equal(attempt_lines(result), [("reply attempt 1 at " + primary, "connection-reset")],
                     what + ": attempts")
        expect_equal(server.requests, [request_bytes(VERSION_PATH), request_bytes(PACKAGE_PATH)],
                     what + ": record's server")
        expect_equal(served(nginx), [(PACKAGE_PATH, "bytes=%d-" % THIRD, "206")], what + ": mirror")


@case
def signed_mirrors_cannot_be_changed(ctx):
    # A mirror added to, or changed in, a record the publisher tool signed
    # fails its signature: no one can add a place to a signed release.
    folder = ctx.fresh_dir("mirror-tamper-keys")
    keys = tool_keys(ctx, folder, "publisher")
    record = tool_record(ctx, folder, keys, mirrors=["https://a.example.com/setup.exe"])
    for what, tampered in (
            ("changed", record.replace(b"https://a.example.com/", b"https://evil.example.com/")),
            ("added", record + b"remoteLatestLauncherMirror2=https://evil.example.com/setup.exe\n")):
        game, server, result = update_from(ctx, "mirror-tampered", None, record=tampered, public_keys=[keys.public])
        expect_failure(game, result, CONFIG_FAILED, what, "signature", "signature-invalid")
        expect_equal(server.paths, [VERSION_PATH], what + ": requests")


@case
def mirrors_after_a_404_and_from_the_first_byte(ctx):
    # The record's server answers 404 for the package: the mirror serves it,
    # and the primary is not asked again when the mirror's first transfer
    # resets. With the size and hash named the mirror is asked for the rest
    # (its 200 starts over); without them only from the first byte.
    for named in (True, False):
        what = "named" if named else "unnamed"
        with ScriptedServer({PACKAGE_PATH: Replies([CUT_AT_A_THIRD, ok(PACKAGE)])}) as mirror_server:
            mirror = "http://127.0.0.1:%d%s" % (mirror_server.port, PACKAGE_PATH)
            game, server, result = update_from(ctx, "mirror-404", None, record=mirrored_record([mirror], named))
        primary = "http://127.0.0.1:%d%s" % (server.port, PACKAGE_PATH)
        expect_updated(game, None, result, b"1.0.4", what,
                       diagnoses=["reply attempt 1 at " + primary, "reply attempt 2 at " + mirror])
        expect_equal(attempt_lines(result)[0], ("reply attempt 1 at " + primary, "http-status"), what + ": 404")
        expect_equal(server.paths, [VERSION_PATH, PACKAGE_PATH], what + ": the primary asked once")
        expect_equal(mirror_server.paths, [PACKAGE_PATH] * 2, what + ": mirror requests")
        ranged = b"range: bytes=%d-" % THIRD in mirror_server.requests[1].lower()
        expect_equal(ranged, named, what + ": the mirror's second request %r" % mirror_server.requests[1])


@case
def every_place_failing_keeps_the_partial(ctx):
    # The primary resets after a third, the first mirror is busy for good,
    # the second refuses connections: 4 attempts and one for each mirror,
    # round and round, then update-failed with the primary's reason and the
    # third kept for the next run.
    busy = [("send", b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy")]
    refusing = "http://127.0.0.1:%d%s" % (free_port(), PACKAGE_PATH)
    with ScriptedServer({PACKAGE_PATH: busy}) as busy_server:
        mirrors = ["http://127.0.0.1:%d%s" % (busy_server.port, PACKAGE_PATH), refusing]
        game, server, result = update_from(ctx, "mirrors-failing", None, record=mirrored_record(mirrors),
                                           routes={PACKAGE_PATH: CUT_AT_A_THIRD})
    primary = "http://127.0.0.1:%d%s" % (server.port, PACKAGE_PATH)
    expect_failure(game, result, UPDATE_FAILED, "every place failing", "reply", "connection-reset")
    places = [primary] + mirrors
    expect_equal([stage for stage, _ in attempt_lines(result)],
                 ["%s attempt %d at %s" % ("connection" if n % 3 == 0 else "reply", n, places[(n - 1) % 3])
                  for n in range(1, 7)], "attempts")
    expect_equal((server.paths.count(PACKAGE_PATH), busy_server.paths), (2, [PACKAGE_PATH] * 2), "requests")
    expect_equal(game.read("tempKestrova2013New.exe.part"), PACKAGE[:THIRD], "partial kept")
    expect(game.read("tempKestrova2013New.exe.part.note") is not None, "partial's note kept")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", "version file")
