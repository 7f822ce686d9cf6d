"""Downloads over networks that fail: resets, retries, resume (with the
scripted server, with nginx's real range support behind a proxy that cuts
connections, and with Python's http.server, which has none)."""
import email.utils
import hashlib
import os
import re
import socket
import subprocess
import sys
import threading
import time

from concurrency_cases import start_renewer
from game import Game
from harness import wait_until
from messages import BUILDING, CONFIG_FAILED, UPDATE_FAILED, VERIFYING
from nginx_server import CuttingProxy, Nginx, free_port, wait_listening
from renewer_cases import (OLD_PACKAGE, PACKAGE, PACKAGE_PATH, RECORD, VERSION_PATH, case, expect, expect_equal,
                           expect_failure, expect_folder_unchanged, expect_nothing_lost, expect_progress, expect_updated,
                           failed_update_over_earlier_package, request_bytes)
from scripted_server import Replies, ScriptedServer, ok
from tcp_table import connecting_ports, listener_queue

PART = "tempKestrova2013New.exe.part"
NOTE = "tempKestrova2013New.exe.part.note"
HALF = 150000


def resumable_record(package):
    """A record naming the package's size and SHA-256: only then are kept bytes continued."""
    return RECORD + b"remoteLatestLauncherSize=%d\nremoteLatestLauncherSha256=%s\n" % (
        len(package), hashlib.sha256(package).hexdigest().encode())


def keep_partial(game, data, package=PACKAGE):
    """What a run that failed part-way leaves: the bytes and a note of the
    package they were made for."""
    game.write(PART, data)
    game.write(NOTE, b"renewer-partial-v1\nsize=%d\nsha256=%s\n" % (
        len(package), hashlib.sha256(package).hexdigest().encode()))


def reset_after(body_bytes, content_length=True):
    head = b"HTTP/1.1 200 OK\r\n" + (b"Content-Length: %d\r\n" % len(PACKAGE) if content_length else b"") + b"\r\n"
    return [("send", head + PACKAGE[:body_bytes]), ("reset",)]


def rest_from(offset, content_range=None):
    content_range = content_range or b"bytes %d-%d/%d" % (offset, len(PACKAGE) - 1, len(PACKAGE))
    return ok(PACKAGE[offset:], status=b"206 Partial Content", extra=b"Content-Range: " + content_range + b"\r\n")


@case
def reset_without_length(ctx):
    # A head without Content-Length, 200,000 bytes, then a reset: the body
    # looks whole unless the reset is seen. Tried again, from zero.
    whole = ok(PACKAGE, content_length=False)
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: Replies([reset_after(200000, False), whole])})
    game = Game(ctx, "reset-no-length", port=server.port)
    with server:
        result = game.run()
    expect_updated(game, server, result, b"1.0.4", "recovered", package_requests=[request_bytes(PACKAGE_PATH)] * 2,
                   diagnoses=["reply attempt 1"])
    # Every attempt reset: the update fails, and nothing truncated is installed.
    game, server = failed_update_over_earlier_package(ctx, "reset-no-length-always", RECORD,
                                                      Replies([reset_after(200000, False)]), "always reset",
                                                      "reply", "connection-reset")
    expect_equal(server.requests, [request_bytes(VERSION_PATH)] + [request_bytes(PACKAGE_PATH)] * 4, "requests")
    expect_nothing_lost(game, "always reset")


def www_folder(ctx, name, package, record):
    www = ctx.fresh_dir(name)
    os.makedirs(os.path.join(www, "launcher"))
    with open(os.path.join(www, "launcher", "setup.exe"), "wb") as f:
        f.write(package)
    with open(os.path.join(www, "remoteLauncherVersion.config"), "wb") as f:
        f.write(record)
    return www


def package_log(nginx):
    return [(line[1], line[2]) for line in nginx.log() if PACKAGE_PATH in line[0]]


@case
def nginx_resumes_after_a_reset(ctx):
    # nginx answers the range with 206; the proxy resets the first package
    # connection halfway (the record's connection goes through whole).
    www = www_folder(ctx, "www-resume", PACKAGE, resumable_record(PACKAGE))
    with Nginx(ctx.state_dir, www) as nginx, CuttingProxy(nginx.port, [None, HALF]) as proxy:
        game = Game(ctx, "nginx-resume", port=proxy.port)
        result = game.run()
        sent = proxy.body_sent[1]
    expect_updated(game, None, result, b"1.0.4", "resumed", diagnoses=["reply attempt 1"])
    expect_equal(sent, HALF, "body bytes before the reset")
    expect_equal(package_log(nginx), [("-", "200"), ("bytes=%d-" % HALF, "206")], "package requests")
    # The line goes on from the kept bytes: it never falls back.
    percents = expect_progress(result.trace.writes[2:], "resumed")
    expect(percents and percents[-1] >= 50, "percentages %r" % percents)


@case
def nginx_every_attempt_fails_then_next_run_resumes(ctx):
    www = www_folder(ctx, "www-every", PACKAGE, resumable_record(PACKAGE))
    with Nginx(ctx.state_dir, www) as nginx:
        game = Game(ctx, "nginx-every", port=None)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        # Each of the four attempts brings 50,000 more bytes, then a reset.
        with CuttingProxy(nginx.port, [None] + [50000] * 4) as proxy:
            game.write("Bin/config.dat", b"127.0.0.1\n%d\n" % proxy.port)
            result = game.run()
        expect_failure(game, result, UPDATE_FAILED, "every attempt", "reply", "connection-reset")
        expect_equal(package_log(nginx), [("-", "200"), ("bytes=50000-", "206"), ("bytes=100000-", "206"),
                                          ("bytes=150000-", "206")], "first run's package requests")
        expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", "version file")
        expect_equal(game.read("tempKestrova2013New.exe"), OLD_PACKAGE, "earlier package")
        expect_equal(game.read(PART), PACKAGE[:200000], "kept bytes")
        expect_equal(game.installer_starts(expect=False), [], "Installer starts")

        # Another record naming another package: the leftover is removed.
        other = Game(ctx, "nginx-other-hash", port=nginx.port)
        for name in (PART, NOTE):
            other.write(name, game.read(name))
        new_package = b"MZ" + PACKAGE[2:][::-1]
        with open(os.path.join(www, "launcher", "setup.exe"), "wb") as f:
            f.write(new_package)
        with open(os.path.join(www, "remoteLauncherVersion.config"), "wb") as f:
            f.write(resumable_record(new_package))
        before = len(package_log(nginx))
        result = other.run()
        expect_updated(other, None, result, b"1.0.4", "other hash", package=new_package)
        expect_equal(package_log(nginx)[before:], [("-", "200")], "other hash: a plain request")

        # The next run with the same record continues the kept bytes.
        with open(os.path.join(www, "launcher", "setup.exe"), "wb") as f:
            f.write(PACKAGE)
        with open(os.path.join(www, "remoteLauncherVersion.config"), "wb") as f:
            f.write(resumable_record(PACKAGE))
        game.write("Bin/config.dat", b"127.0.0.1\n%d\n" % nginx.port)
        before = len(package_log(nginx))
        result = game.run()
    expect_updated(game, None, result, b"1.0.4", "next run")
    expect_equal(package_log(nginx)[before:], [("bytes=200000-", "206")], "next run's package requests")


@case
def range_answers_that_do_not_fit(ctx):
    # A kept half and a record naming the package: the server's answer to the
    # range request decides whether the kept bytes are continued.
    record = resumable_record(PACKAGE)
    ranged = request_bytes(PACKAGE_PATH, range_from=HALF)
    plain = request_bytes(PACKAGE_PATH)
    rows = [
        ("206 that fits", Replies([rest_from(HALF)]), [ranged]),
        ("200: the whole file", Replies([ok(PACKAGE)]), [ranged]),
        ("416", Replies([[("send", b"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */300000\r\n"
                                   b"Content-Length: 0\r\n\r\n")], ok(PACKAGE)]), [ranged, plain]),
        ("another Content-Range", Replies([rest_from(HALF - 1000), ok(PACKAGE)]), [ranged, plain]),
    ]
    for what, replies, package_requests in rows:
        server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: replies})
        game = Game(ctx, "range-answers", port=server.port)
        keep_partial(game, PACKAGE[:HALF])
        with server:
            result = game.run()
        expect_updated(game, server, result, b"1.0.4", what, package_requests=package_requests)


@case
def python_server_without_ranges_starts_over(ctx):
    # Python's http.server ignores Range and sends the whole file with 200.
    www = www_folder(ctx, "www-python", PACKAGE, resumable_record(PACKAGE))
    port = free_port()
    log = os.path.join(www, "..", "python-server.log")
    with open(log, "wb") as out:
        server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port)], cwd=www,
                                  stdout=out, stderr=out)
    try:
        wait_listening(port, server, "http.server", log)
        game = Game(ctx, "python-no-ranges", port=port)
        keep_partial(game, PACKAGE[:HALF])
        result = game.run()
    finally:
        server.terminate()
        server.wait()
    expect_updated(game, None, result, b"1.0.4", "start over")


@case
def resumed_download_failing_its_check_is_fetched_again(ctx):
    # The kept bytes are not the package's: pieced together, the file fails
    # its hash, and is fetched once more from its first byte.
    record = resumable_record(PACKAGE)
    server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: Replies([rest_from(HALF), ok(PACKAGE)])})
    game = Game(ctx, "resumed-bad-piece", port=server.port)
    keep_partial(game, b"MZ" + b"\0" * (HALF - 2))
    with server:
        result = game.run()
    expect_updated(game, server, result, b"1.0.4", "fetched again",
                   package_requests=[request_bytes(PACKAGE_PATH, range_from=HALF), request_bytes(PACKAGE_PATH)],
                   diagnoses=["package pieced"])


@case
def refused_connection_comes_back(ctx):
    # The server stops listening right after the record, and listens again
    # once Renewer has written that the package's first connection was
    # refused: the second, after a pause of at least 1 s, is accepted.
    def first_refused():
        with open(game.trace_path, "rb") as f:
            return b"renewer: connection attempt 1: connect-failed:" in f.read()
    record_reply = [("refuse", first_refused)] + ok(RECORD)
    server = ScriptedServer({VERSION_PATH: record_reply, PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "refused-comes-back", port=server.port)
    with server:
        result = game.run()
    expect_updated(game, server, result, b"1.0.4", "comes back", diagnoses=["connection attempt 1"])
    expect(result.trace.diagnoses[0].startswith("renewer: connection attempt 1: connect-failed:"),
           "diagnosis %r" % result.trace.diagnoses)


class FullListener:
    """A port that listens but never accepts, its queue filled by connections
    the test opened first: the kernel drops every further SYN, so a client's
    connect is neither accepted nor refused. It waits, as on a server whose
    backlog is full or behind a firewall that drops packets."""

    def __enter__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(0)
        self.port = self.sock.getsockname()[1]
        self.fillers = []
        while True:
            waiting, backlog = listener_queue(self.port)
            if waiting > backlog:
                return self
            expect(len(self.fillers) < 4, "the listener's queue does not fill: %r" % (listener_queue(self.port),))
            self.fillers.append(socket.create_connection(("127.0.0.1", self.port), timeout=10))
            wait_until(lambda: listener_queue(self.port)[0] != waiting, 5, "the listener's queue to take a filler",
                       interval=0.01)

    def __exit__(self, *exc):
        for sock in self.fillers + [self.sock]:
            sock.close()


class ConnectWatch:
    """Records, from the kernel's table, the connections being set up to
    `port`: their local ports in the order they appeared."""

    def __init__(self, port):
        self.port = port
        self.seen = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def _watch(self):
        while not self._stop.is_set():
            for local in sorted(connecting_ports(self.port)):
                if local not in self.seen:
                    self.seen.append(local)
            self._stop.wait(0.05)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(5)


@case
def record_connect_bound_on_a_full_listener(ctx):
    # Each of the record's four attempts waits on a connect that is neither
    # accepted nor refused, and gives up at the 15 s bound (as Renewer's own
    # clock counts it); then configuration-failed, for that reason.
    with FullListener() as listener, ConnectWatch(listener.port) as watch:
        game = Game(ctx, "connect-bound", port=listener.port)
        # 4 x 15 s and pauses of at most 10.5 s: a hang check, with room.
        result = game.run(timeout=200)
    expect_failure(game, result, CONFIG_FAILED, "connect bound", "connection", "connect-timed-out")
    expect_equal(result.trace.writes, [CONFIG_FAILED], "console text")
    renewer = [d.split(": ", 3) for d in result.trace.diagnoses if d.startswith("renewer: ")]
    expect_equal([d[1:3] for d in renewer],
                 [["connection attempt %d" % n, "connect-timed-out"] for n in (1, 2, 3)] +
                 [["connection", "connect-timed-out"]],
                 "diagnoses")
    waited = [re.fullmatch(r"no connection within (\d+) ms", d[3]) for d in renewer]
    expect(all(waited), "diagnoses %r" % renewer)
    waited = [int(m.group(1)) for m in waited]
    print("connect waits (ms): %r" % waited)
    expect(all(14900 <= ms <= 20000 for ms in waited), "connect waits %r ms, wanted 15000 each" % waited)
    # The kernel saw four connections set up, none of them completed.
    expect_equal(len(watch.seen), 4, "connections attempted")
    expect_folder_unchanged(game, "connect bound")


@case
def record_retried_after_a_dropped_connection(ctx):
    # The record is small: a retry simply fetches it again.
    server = ScriptedServer({VERSION_PATH: Replies([[], ok(b"latestVersion=1.0.3\n")])})
    game = Game(ctx, "record-retried", port=server.port)
    with server:
        result = game.run()
    expect_equal(result.code, 0, "exit code")
    expect_equal(result.trace.console_opened, 0, "consoles opened")
    expect_equal(server.requests, [request_bytes(VERSION_PATH)] * 2, "requests")
    expect_equal([d.split(": ")[:3] for d in result.trace.diagnoses],
                 [["renewer", "reply attempt 1", "closed-before-head"]], "diagnoses")
    expect_equal(len(game.launcher_starts()), 1, "launcher starts")


def one_byte_every(data, seconds):
    """Steps that send `data` a byte at a time, `seconds` apart."""
    steps = []
    for i in range(len(data)):
        steps += [("send", data[i:i + 1]), ("sleep", seconds)]
    return steps


@case
def trickles_end_at_the_deadlines(ctx):
    # A byte every 10 s never trips the 30 s idle bound; the deadlines end
    # each attempt at 30 s: the head's (from the request on) and the
    # record's body's (from its head on). Four attempts each, about two
    # minutes a run, so the three runs go side by side.
    never_ending_head = one_byte_every(b"HTTP/1.1 200 OK\r\nX-Slow: " + b"a" * 60, 10)
    record_head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(RECORD)
    rows = [
        # (what, routes, message, stage, reason, requests)
        ("record head", {VERSION_PATH: never_ending_head}, CONFIG_FAILED, "reply", "head-too-slow",
         [request_bytes(VERSION_PATH)] * 4),
        ("record body", {VERSION_PATH: [("send", record_head)] + one_byte_every(RECORD, 10)}, CONFIG_FAILED,
         "reply", "record-too-slow", [request_bytes(VERSION_PATH)] * 4),
        ("package head", {VERSION_PATH: ok(RECORD), PACKAGE_PATH: never_ending_head}, UPDATE_FAILED, "reply",
         "head-too-slow", [request_bytes(VERSION_PATH)] + [request_bytes(PACKAGE_PATH)] * 4),
    ]
    servers = [ScriptedServer(routes) for _, routes, _, _, _, _ in rows]
    games = []
    for (what, _, _, _, _, _), server in zip(rows, servers):
        game = Game(ctx, "deadline-" + what.replace(" ", "-"), port=server.port)
        game.write("tempKestrova2013New.exe", OLD_PACKAGE)
        games.append(game)
    for server in servers:
        server.__enter__()
    try:
        began = time.monotonic()
        runs = [start_renewer(game, "trickle") for game in games]
        results = []
        for run in runs:
            results.append(run.finish(timeout=240))
            # A hang check, not a speed test: 4 x 30 s and the pauses, with room.
            expect(time.monotonic() - began < 200, "took %.1f s" % (time.monotonic() - began))
    finally:
        for server in servers:
            server.__exit__(None, None, None)
    for (what, _, message, stage, reason, requests), game, server, result in zip(rows, games, servers, results):
        expect_failure(game, result, message, what, stage, reason)
        expect_equal(server.requests, requests, what + ": requests")
        expect_equal([d.split(": ")[1:3] for d in result.trace.diagnoses],
                     [[stage + " attempt %d" % n, reason] for n in (1, 2, 3)] +
                     [[stage, reason]], what + ": diagnoses")
        if message == UPDATE_FAILED:
            expect_equal(result.trace.writes[:2], [VERIFYING, BUILDING], what + ": waiting lines")
        else:
            expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
        expect_nothing_lost(game, what)


def busy(status, retry_after=None):
    """A busy server's answer, with a Retry-After when given."""
    extra = b"Retry-After: " + retry_after.encode() + b"\r\n" if retry_after is not None else b""
    return [("send", b"HTTP/1.1 " + status + b"\r\n" + extra + b"Content-Length: 4\r\n\r\nbusy")]


@case
def busy_servers_are_waited_for(ctx):
    # A server under a release evening's load answers 502, 503, 504 or 429:
    # tried again within the attempt budget, after the pause its Retry-After
    # names, or the usual one. (A 404 is asked for once: fetch_failed.)
    ranged = request_bytes(PACKAGE_PATH, range_from=HALF)
    soon = email.utils.formatdate(time.time() + 1, usegmt=True)
    rows = [
        # what, record replies, package replies, kept half, record requests, package requests, retry diagnosis
        ("record 503, Retry-After: 2", Replies([busy(b"503 Service Unavailable", "2"), ok(RECORD)]),
         Replies([ok(PACKAGE)]), False, 2, [request_bytes(PACKAGE_PATH)],
         "reply attempt 1: server-busy: the server is busy (status 503) and asks for a pause of 2000 ms"),
        ("package 503 without Retry-After", Replies([ok(RECORD)]),
         Replies([busy(b"503 Service Unavailable"), ok(PACKAGE)]), False, 1, [request_bytes(PACKAGE_PATH)] * 2,
         "reply attempt 1: server-busy: the server is busy (status 503) and names no Retry-After"),
        ("package 429 with an HTTP date", Replies([ok(RECORD)]),
         Replies([busy(b"429 Too Many Requests", soon), ok(PACKAGE)]), False, 1, [request_bytes(PACKAGE_PATH)] * 2,
         "reply attempt 1: server-busy: the server is busy (status 429) and asks for a pause of "),
        # The kept bytes survive the busy answer: the next attempt asks for the rest again.
        ("range request 502", Replies([ok(resumable_record(PACKAGE))]),
         Replies([busy(b"502 Bad Gateway", "0"), rest_from(HALF)]), True, 1, [ranged] * 2,
         "reply attempt 1: server-busy: the server is busy (status 502) and asks for a pause of 0 ms"),
    ]
    for what, record_replies, package_replies, kept, record_asks, package_requests, retried in rows:
        server = ScriptedServer({VERSION_PATH: record_replies, PACKAGE_PATH: package_replies})
        game = Game(ctx, "busy-server", port=server.port)
        if kept:
            keep_partial(game, PACKAGE[:HALF])
        with server:
            result = game.run()
        expect_updated(game, None, result, b"1.0.4", what, diagnoses=[retried.split(": ")[0]])
        expect_equal(server.requests, [request_bytes(VERSION_PATH)] * record_asks + package_requests,
                     what + ": requests")
        expect(result.trace.diagnoses[0].startswith("renewer: " + retried),
               what + ": diagnosis %r" % result.trace.diagnoses)
        if record_asks == 2:
            # The server's own clock: the second request came after the pause it asked for.
            gap = server.request_times[1] - server.request_times[0]
            expect(gap >= 2.0, what + ": asked again after %.2f s" % gap)


@case
def busy_server_on_every_attempt(ctx):
    game, server = failed_update_over_earlier_package(ctx, "busy-always", RECORD,
                                                      Replies([busy(b"503 Service Unavailable", "1")]),
                                                      "always busy", "reply", "server-busy")
    expect_equal(server.requests, [request_bytes(VERSION_PATH)] + [request_bytes(PACKAGE_PATH)] * 4, "requests")
    expect_nothing_lost(game, "always busy")
