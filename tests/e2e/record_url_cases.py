"""The record named by URL in config.dat, fetched through WinHTTP (nginx with
TLS, the tests' own authority trusted in the prefix only), package paths on
the record's URL, malformed record URLs, and the two-line form against a
server that listens on IPv6 only. config.dat is written by RenewerPublish
config, as a publisher writes it."""
import os
import time

from cdn_cases import attempt_lines, served, url_record
from concurrency_cases import start_renewer
from fetch_cases import SLACK, redirect
from game import Game
from messages import CONFIG_FAILED
from network_cases import www_folder
from nginx_server import CuttingProxy, Nginx, free_port
from renewer_cases import (PACKAGE, PACKAGE_PATH, VERSION_PATH, case, expect, expect_equal, expect_failure,
                           expect_folder_unchanged, expect_updated, request_bytes)
from scripted_server import Replies, ScriptedServer, ok
from signing_cases import publisher, replace_value, stamp, tool, tool_keys, tool_record, win
from tls_certs import test_certificates

# Where the CDN keeps the record: not at the two-line form's fixed path.
RECORD_PATH = "/kestrova/remoteLauncherVersion.config"
CURRENT = b"latestVersion=1.0.3\r\nremoteLatestLauncherUrl=/launcher/setup.exe\r\n"


def record_site(ctx, record):
    """nginx serving `record` at RECORD_PATH and the package at PACKAGE_PATH:
    plain http on `port`; https on tls_ports[0] with a certificate the prefix
    trusts, on tls_ports[1] with a self-signed one."""
    certificates = test_certificates(ctx)
    www = www_folder(ctx, "www-record-url", PACKAGE, b"")
    os.makedirs(os.path.join(www, "kestrova"))
    with open(os.path.join(www, RECORD_PATH.lstrip("/")), "wb") as f:
        f.write(record)
    return Nginx(ctx.state_dir, www, tls=[certificates["localhost"], certificates["self"]])


def configured(ctx, name, *options, version=b"1.0.3"):
    """A game folder whose config.dat RenewerPublish config wrote."""
    game = Game(ctx, name, port=None, version=version)
    tool(ctx, ["config", win(game.path("Bin/config.dat"))] + list(options), game.root, name + ": config")
    return game


def url_game(ctx, name, url, version=b"1.0.3"):
    return configured(ctx, name, "--record-url", url, version=version)


def expect_current(game, result, what):
    """The launcher started, nothing shown, nothing written."""
    expect_equal(result.code, 0, what + ": exit code")
    expect_equal(result.trace.console_opened, 0, what + ": consoles opened")
    expect_equal(len(game.launcher_starts()), 1, what + ": launcher starts")
    expect_equal(game.installer_starts(expect=False), [], what + ": Installer starts")
    expect_folder_unchanged(game, what)


def expect_config_refused(game, result, what, stage, reason):
    """Configuration-failed for `reason`, tried once, the folder as it was."""
    expect_failure(game, result, CONFIG_FAILED, what, stage, reason)
    expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
    expect_equal([d.split(": ")[1] for d in result.trace.diagnoses], [stage], what + ": diagnoses")
    expect_folder_unchanged(game, what)


@case
def record_url_over_https(ctx):
    with record_site(ctx, url_record(PACKAGE_PATH, named=True)) as nginx:
        url = "https://localhost:%d%s" % (nginx.tls_port, RECORD_PATH)
        game = url_game(ctx, "record-https", url)
        expect_equal(game.read("Bin/config.dat"), url.encode() + b"\r\n", "config.dat")
        result = game.run()
    expect_updated(game, None, result, b"1.0.4", "record over https")
    # The package path names the record's scheme, host and port: over TLS
    # too (a plain request to the TLS port would be answered 400).
    expect_equal(served(nginx), [(RECORD_PATH, "-", "200"), (PACKAGE_PATH, "-", "200")], "requests")


@case
def record_url_current_starts_the_launcher_at_once(ctx):
    # WinHTTP loads user32: with WinExec, Renewer would wait for the launcher
    # to go input-idle, which this windowless one never does (about 30 s
    # under Wine). The launcher holds until the case lets it go.
    with record_site(ctx, CURRENT) as nginx:
        game = url_game(ctx, "record-https-current", "https://localhost:%d%s" % (nginx.tls_port, RECORD_PATH))
        launcher = game.path("Bin/Portico.exe")
        ctx.standin(launcher, "hold")
        open(launcher + ".hold", "w").close()
        try:
            began = time.monotonic()
            result = game.run()
            took = time.monotonic() - began
            expect_current(game, result, "current over https")
            expect(os.path.exists(launcher + ".hold") and took < 20,
                   "Renewer ended %.1f s after its start, not right after starting the launcher" % took)
        finally:
            os.remove(launcher + ".hold")
    expect_equal(result.trace.writes, [], "console text")
    expect_equal(served(nginx), [(RECORD_PATH, "-", "200")], "requests")


@case
def record_url_redirects(ctx):
    nginx = record_site(ctx, CURRENT)
    https_record = "https://localhost:%d%s" % (nginx.tls_port, RECORD_PATH)
    nginx.locations = ("location = /moved { return 301 %s; }\n"
                       "location = /to-http { return 302 http://localhost:%d%s; }\n"
                       % (https_record, nginx.port, RECORD_PATH))
    with nginx:
        game = url_game(ctx, "record-redirected", "http://localhost:%d/moved" % nginx.port)
        expect_current(game, game.run(), "http to https")
        expect_equal(served(nginx), [("/moved", "-", "301"), (RECORD_PATH, "-", "200")], "followed")

        game = url_game(ctx, "record-to-http", "https://localhost:%d/to-http" % nginx.tls_port)
        expect_config_refused(game, game.run(), "https to http", "reply", "redirect-to-http")
        expect_equal(served(nginx)[2:], [("/to-http", "-", "302")], "https to http: requests")


@case
def record_url_waits_end_at_the_attempts_bounds(ctx):
    # The promise at its real size, two runs side by side. Over HTTPS, the
    # record's body brings one byte just before its 30 s, then nothing: the
    # attempt ends at 30 s, not at the idle bound after that byte. A chain of
    # redirects whose every hop answers after 20 s: the attempt ends at its
    # 45 s, not at the 60 s the third hop takes. The next attempts are
    # answered at once.
    head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(CURRENT)
    late_byte = [("send", head), ("sleep", 29), ("send", CURRENT[:1]), ("hang", 90)]
    late = ScriptedServer({RECORD_PATH: Replies([late_byte, ok(CURRENT)])}, tls=test_certificates(ctx)["localhost"])
    hops = ["/r1", "/r2", "/r3", RECORD_PATH]
    routes = {hop: Replies([redirect(to.encode(), 20), redirect(to.encode(), 0)]) for hop, to in zip(hops, hops[1:])}
    routes[RECORD_PATH] = ok(CURRENT)
    chain = ScriptedServer(routes)
    rows = [
        # (what, server, record URL, the attempt's bound in s, its diagnosis, the requests)
        ("a byte before the body's deadline", late, "https://localhost:%d" + RECORD_PATH, 30,
         "record-too-slow: the record had not arrived whole 30000 ms after its head", [RECORD_PATH] * 2),
        ("slow redirects", chain, "http://localhost:%d/r1", 45,
         "head-too-slow: the reply's head had not arrived whole within 45000 ms", hops[:3] + hops),
    ]
    games = [url_game(ctx, "bounded-" + what.split()[-1], url % server.port)
             for what, server, url, _, _, _ in rows]
    with late, chain:
        runs = [start_renewer(game, "bounded") for game in games]
        results = [run.finish(timeout=150) for run in runs]
    for (what, server, _, bound, diagnosis, paths), game, result in zip(rows, games, results):
        expect_current(game, result, what)
        expect_equal(result.trace.diagnoses, ["renewer: reply attempt 1: " + diagnosis], what + ": diagnoses")
        expect_equal(server.paths, paths, what + ": requests")
        # From the first attempt's request to the second's: the bound, and
        # the pause of 1 to 1.5 s.
        first, second = [t for t, path in zip(server.request_times, server.paths) if path == paths[0]]
        expect(bound + 0.5 <= second - first <= bound + 1.5 + SLACK,
               what + ": the next attempt came %.1f s after the first" % (second - first))


@case
def record_url_certificate_untrusted(ctx):
    # The proxy passes TLS through and counts the connections: a refused
    # certificate is final, so there is one.
    with record_site(ctx, CURRENT) as nginx, CuttingProxy(nginx.tls_ports[1], [], raw=True) as proxy:
        game = url_game(ctx, "record-untrusted", "https://localhost:%d%s" % (proxy.port, RECORD_PATH))
        result = game.run()
    expect_config_refused(game, result, "self-signed", "connection", "certificate-rejected")
    expect_equal(len(proxy.body_sent), 1, "connections")
    expect_equal(served(nginx), [], "requests")


@case
def record_url_signed_over_tls(ctx):
    folder = ctx.fresh_dir("record-url-keys")
    keys = tool_keys(ctx, folder, "publisher")
    record = tool_record(ctx, folder, keys)
    for what, served_record, reason in (("signed", record, None),
                                        ("tampered", replace_value(record, "latestVersion", "1.0.5"),
                                         "signature-invalid")):
        with record_site(ctx, served_record) as nginx:
            game = url_game(ctx, "record-url-signed", "https://localhost:%d%s" % (nginx.tls_port, RECORD_PATH))
            stamp(ctx, game, keys.public)
            result = game.run()
        if reason is None:
            expect_updated(game, None, result, b"1.0.4", what)
        else:
            expect_failure(game, result, CONFIG_FAILED, what, "signature", reason)
            expect_equal(served(nginx), [(RECORD_PATH, "-", "200")], what + ": requests")
            expect_equal(game.installer_starts(expect=False), [], what + ": Installer starts")


@case
def record_urls_fall_back(ctx):
    # config.dat names a first record URL and a second on nginx over TLS.
    # The first refuses connections, or is busy for good, or serves a
    # tampered signed record: the second is asked at once, its record wins,
    # and a package path in it resolves against it (the first holds none).
    folder = ctx.fresh_dir("record-fallback-keys")
    keys = tool_keys(ctx, folder, "publisher")
    record = tool_record(ctx, folder, keys)
    tampered = replace_value(record, "latestVersion", "1.0.5")
    busy = [("send", b"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 60\r\nContent-Length: 4\r\n\r\nbusy")]
    first = ScriptedServer({RECORD_PATH: Replies([busy])}, tls=test_certificates(ctx)["localhost"])
    refused_port = free_port()
    rows = [
        # (what, the first URL, the first's server, its attempt's stage and reason, requests it answered)
        ("refusing", "https://localhost:%d%s" % (refused_port, RECORD_PATH), None,
         ("connection attempt 1 at https://localhost:%d%s" % (refused_port, RECORD_PATH), "winhttp-connect-failed"),
         0),
        ("busy for good", "https://localhost:%d%s?token=secret" % (first.port, RECORD_PATH), busy,
         ("reply attempt 1 at https://localhost:%d%s?..." % (first.port, RECORD_PATH), "server-busy"), 1),
        ("tampered", "https://localhost:%d%s" % (first.port, RECORD_PATH), ok(tampered),
         ("signature attempt 1 at https://localhost:%d%s" % (first.port, RECORD_PATH), "signature-invalid"), 1),
    ]
    with record_site(ctx, record) as nginx, first:
        second = "https://localhost:%d%s" % (nginx.tls_port, RECORD_PATH)
        for what, url, steps, attempt, asked in rows:
            for path in (RECORD_PATH, RECORD_PATH + "?token=secret"):
                first.routes[path] = Replies([steps or busy])
            first.requests.clear()
            game = configured(ctx, "record-fallback", "--record-url", url, "--record-url", second)
            expect_equal(game.read("Bin/config.dat"), ("%s\r\n%s\r\n" % (url, second)).encode(), what + ": config")
            stamp(ctx, game, keys.public)
            began = time.monotonic()
            result = game.run()
            took = time.monotonic() - began
            expect_updated(game, None, result, b"1.0.4", what, diagnoses=[attempt[0]])
            expect_equal(attempt_lines(result), [attempt], what + ": the first URL's attempt")
            expect(b"secret" not in b"".join(d.encode() for d in result.trace.diagnoses),
                   what + ": a query in a diagnosis %r" % result.trace.diagnoses)
            # The log tells support where the record came from.
            log = game.read("Bin/renewer.log") or b""
            expect(b"renewer: record served by " + second.encode() + b"\r\n" in log and b"secret" not in log,
                   what + ": log %r" % log)
            expect_equal(len(first.requests), asked, what + ": requests at the first")
            expect_equal(served(nginx)[-2:], [(RECORD_PATH, "-", "200"), (PACKAGE_PATH, "-", "200")],
                         what + ": requests at the second")
            expect_equal(len(served(nginx)), 2 * (rows.index((what, url, steps, attempt, asked)) + 1),
                         what + ": the second asked once")
            # Within the first round: no pause, and no wait for the first's Retry-After.
            expect(took < 20, what + ": the run took %.1f s" % took)


@case
def record_urls_all_failing(ctx):
    # The first URL busy for good (no Retry-After), the second answering 404:
    # 4 attempts and one for the second URL, the second asked once (a 404 is
    # its answer for good), the first in every round after 1, 2 and 4 s; the
    # run is configuration-failed with the first URL's reason.
    busy = [("send", b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy")]
    with ScriptedServer({"/r": busy}) as first, ScriptedServer({}) as second:
        urls = ["http://127.0.0.1:%d/r" % first.port, "http://127.0.0.1:%d/r" % second.port]
        game = configured(ctx, "record-all-failing", "--record-url", urls[0], "--record-url", urls[1])
        result = game.run()
    expect_failure(game, result, CONFIG_FAILED, "all failing", "reply", "server-busy")
    expect_equal(attempt_lines(result),
                 [("reply attempt %d at %s" % (n, urls[place]), reason)
                  for n, place, reason in ((1, 0, "server-busy"), (2, 1, "http-status"), (3, 0, "server-busy"),
                                           (4, 0, "server-busy"), (5, 0, "server-busy"))],
                 "attempts")
    expect_equal((first.paths, second.paths), (["/r"] * 4, ["/r"]), "requests")
    gaps = [b - a for a, b in zip(first.request_times, first.request_times[1:])]
    expect(all(low <= gap <= low * 1.5 + SLACK for gap, low in zip(gaps, (1, 2, 4))),
           "pauses between rounds %r" % gaps)
    expect_folder_unchanged(game, "all failing")


@case
def record_url_malformed(ctx):
    # Written by hand (RenewerPublish refuses every one): configuration-failed
    # before anything is asked for.
    with ScriptedServer({VERSION_PATH: ok(CURRENT), "/r": ok(CURRENT)}) as server:
        rows = [
            ("another scheme", "ftp://127.0.0.1:%d/r" % server.port),
            ("a host with a port", "localhost:%d" % server.port),
            ("no host", "http:///r"),
            ("port 0", "http://127.0.0.1:0/r"),
            ("port 65536", "http://127.0.0.1:65536/r"),
            ("a blank in the path", "http://127.0.0.1:%d/r x" % server.port),
            ("an IPv6 literal", "http://[::1]:%d/r" % server.port),
            ("longer than the field", "http://127.0.0.1:%d/r?" % server.port + "p" * 1024),
            ("a further URL of another scheme", "http://127.0.0.1:%d/r\r\nftp://127.0.0.1/r" % server.port),
            ("five URLs", "\r\n".join(["http://127.0.0.1:%d/r" % server.port] * 5)),
        ]
        for what, line in rows:
            game = Game(ctx, "record-url-malformed", port=None)
            game.write("Bin/config.dat", line.encode() + b"\r\n%d\r\n" % server.port)
            expect_config_refused(game, game.run(), what, "config", "record-url-malformed")
            code, _, err = publisher(ctx, ["config", win(game.path("Bin/other.dat")), "--record-url", line], game.root)
            expect(code != 0 and game.read("Bin/other.dat") is None, what + ": RenewerPublish wrote %r" % err)
    expect_equal(server.requests, [], "requests")


@case
def two_line_form_over_ipv6(ctx):
    # The server listens on ::1 only; localhost names 127.0.0.1 here, so the
    # config names the address itself, bare and in brackets.
    for host in ("::1", "[::1]"):
        record = url_record(PACKAGE_PATH) if host == "[::1]" else CURRENT
        server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: ok(PACKAGE)}, host="::1")
        game = configured(ctx, "ipv6", "--host", host, "--port", str(server.port))
        expect_equal(game.read("Bin/config.dat"), b"%s\r\n%d\r\n" % (host.encode(), server.port), host + ": config")
        with server:
            result = game.run()
        if host == "::1":
            expect_current(game, result, host)
            wanted = [request_bytes(VERSION_PATH, "[::1]")]
        else:
            # The package path on the record's server goes there the same way.
            expect_updated(game, None, result, b"1.0.4", host)
            wanted = [request_bytes(VERSION_PATH, "[::1]"), request_bytes(PACKAGE_PATH, "[::1]")]
        expect_equal(server.requests, wanted, host + ": requests")


@case
def publisher_config_refusals(ctx):
    folder = ctx.fresh_dir("publisher-config")
    rows = [
        # (what, arguments, exit code, what stderr must say)
        ("neither form", [], 2, "either --record-url"),
        ("both forms", ["--record-url", "https://h/r", "--host", "h", "--port", "80"], 2, "either --record-url"),
        ("host without port", ["--host", "h"], 2, "either --record-url"),
        ("not a URL", ["--record-url", "updates.example.com"], 1, "is no http:// or https:// URL"),
        ("another scheme", ["--record-url", "ftp://h/r"], 1, "Renewer would refuse it"),
        ("a further URL of another scheme", ["--record-url", "https://h/r", "--record-url", "ftp://h/r"], 1,
         "--record-url ftp://h/r: record-url-refused"),
        ("five record URLs", ["--record-url", "https://h/r"] * 5, 2, "at most 4 times"),
        ("port 0", ["--host", "h", "--port", "0"], 1, "--port must be"),
        ("port 65536", ["--host", "h", "--port", "65536"], 1, "--port must be"),
        ("port in hex", ["--host", "h", "--port", "0x50"], 1, "--port must be"),
        ("a URL as the host", ["--host", "https://h/r", "--port", "443"], 1, "give it with --record-url"),
        ("a blank in the host", ["--host", "h ", "--port", "80"], 1, "--host must be"),
    ]
    target = os.path.join(folder, "config.dat")
    for what, args, code, says in rows:
        got, _, err = publisher(ctx, ["config", win(target)] + args, folder)
        expect_equal(got, code, what + ": exit code (stderr: %s)" % err.strip())
        expect(says in err, what + ": stderr %r" % err)
        expect(not os.path.exists(target), what + ": config.dat written")
    # Without a file named, Bin\config.dat of the current folder.
    os.makedirs(os.path.join(folder, "Bin"))
    tool(ctx, ["config", "--host", "updates.example.com", "--port", "8080"], folder, "default file")
    with open(os.path.join(folder, "Bin", "config.dat"), "rb") as f:
        expect_equal(f.read(), b"updates.example.com\r\n8080\r\n", "default file")
