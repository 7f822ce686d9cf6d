"""Packages at absolute http and https URLs, fetched through WinHTTP: nginx
serving TLS with certificates of the tests' own authority (trusted in the
test prefix only), redirects, refused certificates and URLs, and a resume
over TLS. The record stays on its own server, asked for as always."""
import hashlib
import os

from game import Game
from messages import UPDATE_FAILED
from network_cases import www_folder
from nginx_server import CuttingProxy, Nginx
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
