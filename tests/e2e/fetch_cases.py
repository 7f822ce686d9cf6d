"""The fetch's time-outs, deadlines, budget and caps, through fetch_tool.exe
with small limits, over Winsock, and over WinHTTP where the bound is
WinHTTP's to keep; and what WinHTTP is asked about the player's logon."""
import hashlib
import os
import re
import time

from renewer_cases import PACKAGE, case, expect, expect_equal
from scripted_server import ScriptedServer, ok
from wine_env import ConsoleTrace

IDLE_MS = 1000
WINHTTP_URL = "http://127.0.0.1:PORT/p"


def run_fetch_tool(ctx, folder, args, env=None):
    """Runs fetch_tool with `args` in `folder`; returns its exit code, the
    seconds it took and its trace."""
    trace = folder + ".trace"
    began = time.monotonic()
    code = ctx.wine.run([ctx.tool("fetch_tool.exe")] + [str(a) for a in args], cwd=folder, trace_file=trace,
                        env=env)
    return code, time.monotonic() - began, ConsoleTrace(trace)


def fetch(ctx, name, steps, cap=1 << 32, idle_ms=IDLE_MS, existing=None, reason=None, floor=(0, 0), url=None,
          env=None, deadlines=(30000, 0), connect_ms=5000, seen=None):
    """Runs fetch_tool against a server replying `steps` (or, as a dict, the
    routes of its paths); returns its exit code, the output file's content
    (None when absent) and the seconds taken. `reason` is the failure the
    fetch must report, None when it must succeed. `url` (PORT stands for the
    server's port) is fetched through WinHTTP. `deadlines` are the head's and
    the body's, in ms (0: none). `seen`, when given, is a dict that receives
    the ScriptedServer ("server", for its requests) and the trace ("trace")."""
    folder = ctx.fresh_dir(name)
    target = os.path.join(folder, "out.bin")
    if existing is not None:
        with open(target, "wb") as f:
            f.write(existing)
    routes = steps if isinstance(steps, dict) else None
    with ScriptedServer(routes, default=None if routes is not None else steps) as scripted:
        path = url.replace("PORT", str(scripted.port)) if url else "/p"
        code, elapsed, trace = run_fetch_tool(ctx, folder, ["127.0.0.1", scripted.port, path, "out.bin", connect_ms,
                                                            idle_ms, cap, floor[0], floor[1], deadlines[0],
                                                            deadlines[1], 0], env=env)
    if seen is not None:
        seen.update(server=scripted, trace=trace)
    content = open(target, "rb").read() if os.path.exists(target) else None
    expect(not os.path.exists(target + ".part"), name + ": scratch file left")
    # Every reason these cases set up is the server's reply's.
    expect_equal(trace.last_diagnosis("fetch_tool"), ("fetch_tool", "reply", reason) if reason else None,
                 name + ": diagnosis")
    return code, content, elapsed


@case
def fetch_stalls_fail_at_the_idle_bound(ctx):
    # (steps, the reason over Winsock, the reason over WinHTTP)
    stalls = {
        "never answers": ([("hang", 30)], "receive-timed-out", "receive-timed-out"),
        "head then silence": ([("send", b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), ("hang", 30)],
                              "receive-timed-out", "receive-timed-out"),
        # Wine's WinHTTP ends the head where the wait timed out and hands it
        # over without its empty line (Windows reports the time-out).
        "silence mid-head": ([("send", b"HTTP/1.1 200 OK\r\n"), ("hang", 30)], "receive-timed-out",
                             "closed-before-head"),
    }
    for what, (steps, reason, winhttp_reason) in stalls.items():
        for url, wanted in ((None, reason), (WINHTTP_URL, winhttp_reason)):
            code, content, elapsed = fetch(ctx, "stall", steps, existing=b"old", reason=wanted, url=url)
            what_over = what + (" (WinHTTP)" if url else "")
            expect_equal(code, 1, what_over + ": exit code")
            expect_equal(content, b"old", what_over + ": existing file")
            # Bounded by the idle time-out, far short of the server's 30 s.
            expect(elapsed < 15, what_over + ": took %.1f s" % elapsed)


def trickled(data, pause):
    """Steps that send `data` a byte at a time, `pause` seconds apart."""
    steps = []
    for i in range(len(data)):
        steps += [("send", data[i:i + 1]), ("sleep", pause)]
    return steps


@case
def fetch_deadlines_end_a_trickle(ctx):
    # Deadlines scaled down to 2 s, the idle bound 1 s: a byte every 0.25 s
    # never trips the idle bound, yet the attempt ends at the deadline, on
    # both transports (WinHTTP's wait for the head ends only when its
    # request is closed under it).
    head = b"HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n"
    rows = [
        ("head trickles", trickled(head[:17] + b"X-Slow: " + b"a" * 200, 0.25), (2000, 0), "head-too-slow"),
        ("body trickles", [("send", head)] + trickled(PACKAGE[:200], 0.25), (30000, 2000), "record-too-slow"),
    ]
    for what, steps, deadlines, reason in rows:
        for url in (None, WINHTTP_URL):
            what_over = what + (" (WinHTTP)" if url else "")
            code, content, elapsed = fetch(ctx, "deadline", steps, existing=b"old", reason=reason, url=url,
                                           deadlines=deadlines)
            expect_equal((code, content), (1, b"old"), what_over)
            # A hang check, not a speed test: the server would go on for 50 s.
            expect(elapsed < 20, what_over + ": took %.1f s" % elapsed)
    # Within the deadlines, the same pace succeeds.
    body = PACKAGE[:4]
    steps = trickled(b"HTTP/1.1 200 OK\r\n\r\n", 0.05) + trickled(body, 0.25)
    for url in (None, WINHTTP_URL):
        code, content, _ = fetch(ctx, "deadline-met", steps, url=url, deadlines=(3000, 3000))
        expect_equal((code, content), (0, body), "within the deadlines, WinHTTP: %s" % bool(url))


@case
def fetch_trickle_within_the_bound_succeeds(ctx):
    body = PACKAGE[:2000]
    steps = [("send", b"HTTP/1.1 200 OK\r\n\r\n")]
    for i in range(0, len(body), 250):
        steps += [("sleep", IDLE_MS / 4000.0), ("send", body[i:i + 250])]
    code, content, _ = fetch(ctx, "trickle", steps)
    expect_equal(code, 0, "exit code")
    expect_equal(content, body, "file")


@case
def fetch_body_cap_without_length(ctx):
    body = PACKAGE[:5000]
    code, content, _ = fetch(ctx, "cap-over", ok(body, content_length=False), cap=4999, existing=b"old",
                             reason="body-over-cap")
    expect_equal((code, content), (1, b"old"), "one byte past the cap")
    code, content, _ = fetch(ctx, "cap-exact", ok(body, content_length=False), cap=5000)
    expect_equal((code, content), (0, body), "exactly the cap")
    # The cap holds whatever the head announces: refused before a byte is stored.
    code, content, _ = fetch(ctx, "cap-length", ok(body), cap=4999, existing=b"old", reason="length-over-cap")
    expect_equal((code, content), (1, b"old"), "Content-Length past the cap")
    code, content, _ = fetch(ctx, "cap-length-exact", ok(body), cap=5000)
    expect_equal((code, content), (0, body), "Content-Length at the cap")


@case
def fetch_head_filling_the_buffer_fails(ctx):
    steps = [("send", b"HTTP/1.1 200 OK\r\nX-Padding: " + b"a" * (1 << 20) + b"\r\n\r\nbody")]
    code, content, _ = fetch(ctx, "huge-head", steps, reason="head-too-large")
    expect_equal((code, content), (1, None), "head over 1 MiB")


@case
def fetch_speed_floor(ctx):
    # The floor, scaled down: 4096 bytes in any 3 s. A byte trickle that
    # never trips the idle bound fails; a slow but steady transfer does not.
    floor = (4096, 3000)
    trickle = [("send", b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")]
    trickle += [("sleep", 0.4), ("send", b"x" * 100)] * 60
    for url in (None, WINHTTP_URL):
        code, content, elapsed = fetch(ctx, "floor-trickle", trickle, existing=b"old", floor=floor,
                                       reason="speed-too-low", url=url)
        expect_equal((code, content), (1, b"old"), "trickle, WinHTTP: %s" % bool(url))
        expect(elapsed < 15, "trickle: took %.1f s" % elapsed)
    body = PACKAGE[:20000]
    steady = [("send", b"HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n")]
    for i in range(0, len(body), 1000):
        steady += [("sleep", 0.2), ("send", body[i:i + 1000])]
    code, content, _ = fetch(ctx, "floor-steady", steady, floor=floor)
    expect_equal((code, content), (0, body), "steady")


@case
def fetch_winhttp_through_the_machine_proxy(ctx):
    # The machine's WinHTTP proxy (Wine takes it from http_proxy): the
    # request goes to the proxy in absolute form, for a host that nothing
    # else would answer for. Without it, the request goes straight there.
    body = PACKAGE[:5000]
    with ScriptedServer(default=ok(body)) as proxy:
        env = {"http_proxy": "http://127.0.0.1:%d" % proxy.port}
        code, content, _ = fetch(ctx, "proxy", [], url="http://localhost:1/p", env=env)
        expect_equal((code, content), (0, body), "through the proxy")
        expect(proxy.requests[0].startswith(b"GET http://localhost:1/p HTTP/1.1\r\n"), "proxy saw %r" % proxy.requests)
    code, content, _ = fetch(ctx, "direct", ok(body), url=WINHTTP_URL)
    expect_equal((code, content), (0, body), "direct")


@case
def fetch_winhttp_replies(ctx):
    # The reply rules are the Winsock fetch's, whatever WinHTTP makes of the
    # bytes; a reset is a failure, with or without a length.
    body = PACKAGE[:200000]
    rows = [
        ("no length, ends at the close", ok(body, content_length=False), None),
        ("reset without a length", [("send", b"HTTP/1.1 200 OK\r\n\r\n" + body), ("reset",)],
         "winhttp-receive-failed"),
        ("close inside the head", [("send", b"HTTP/1.1 200 OK\r\nContent-Le")], "closed-before-head"),
        ("short Content-Length", [("send", b"HTTP/1.1 200 OK\r\nContent-Length: 200001\r\n\r\n" + body)],
         "closed-short"),
        ("chunked", [("send", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nMZ\r\n0\r\n\r\n")],
         "transfer-coding"),
        ("gzip", ok(body, extra=b"Content-Encoding: gzip\r\n"), "content-coding"),
        ("404", [("send", b"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")], "http-status"),
    ]
    for what, steps, reason in rows:
        code, content, _ = fetch(ctx, "winhttp-reply", steps, existing=b"old", reason=reason, url=WINHTTP_URL)
        expect_equal((code, content), (1, b"old") if reason else (0, body), what)


# What a case that times a bound allows beyond it: Wine's start, a loaded machine.
SLACK = 4


def redirect(to, after):
    """A 302 to `to`, `after` seconds after the request."""
    return [("sleep", after), ("send", b"HTTP/1.1 302 Found\r\nLocation: " + to + b"\r\nContent-Length: 0\r\n\r\n")]


@case
def fetch_winhttp_one_bound_per_attempt(ctx):
    # Scaled down: a connect bound of 1 s and a head deadline of 2 s give an
    # attempt through WinHTTP 3 s for its proxy lookup, connections and heads
    # across its redirects; the record's body 2 s from its head, with waits
    # for data bounded at 3 s.
    bounds = {"connect_ms": 1000, "deadlines": (2000, 2000), "idle_ms": 3000}
    body = PACKAGE[:100]
    # Each hop answers well within 3 s of its own request; the last 3.6 s
    # into the attempt.
    chain = {"/p": redirect(b"/b", 1.2), "/b": redirect(b"/c", 1.2), "/c": [("sleep", 1.2)] + ok(body)}
    seen = {}
    code, content, elapsed = fetch(ctx, "redirect-chain", chain, existing=b"old", reason="head-too-slow",
                                   url=WINHTTP_URL, seen=seen, **bounds)
    expect_equal((code, content), (1, b"old"), "redirect chain")
    expect_equal(seen["server"].paths, ["/p", "/b", "/c"], "redirect chain: requests")
    expect(elapsed < 3 + SLACK, "redirect chain: took %.1f s" % elapsed)

    # A proxy script whose server never answers: the lookup is part of the
    # attempt, and the request never goes out.
    with ScriptedServer(default=[("hang", 30)]) as script:
        env = {"FETCH_TOOL_PROXY_SCRIPT": "http://127.0.0.1:%d/proxy.pac" % script.port}
        code, content, elapsed = fetch(ctx, "proxy-script", ok(body), existing=b"old", reason="head-too-slow",
                                       url=WINHTTP_URL, env=env, seen=seen, **bounds)
    expect_equal((code, content), (1, b"old"), "silent proxy script")
    expect_equal((script.paths, seen["server"].requests), (["/proxy.pac"], []), "silent proxy script: requests")
    expect(elapsed < 3 + SLACK, "silent proxy script: took %.1f s" % elapsed)

    # The record's body: one byte just before its deadline, then silence.
    # The wait after it is cut to the time left, on both transports.
    late_byte = [("send", b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"), ("sleep", 1.8), ("send", b"M"),
                 ("hang", 30)]
    for url in (None, WINHTTP_URL):
        what = "a byte before the body's deadline, WinHTTP: %s" % bool(url)
        code, content, elapsed = fetch(ctx, "late-byte", late_byte, existing=b"old", reason="record-too-slow",
                                       url=url, **bounds)
        expect_equal((code, content), (1, b"old"), what)
        expect(elapsed < 2 + SLACK, what + ": took %.1f s" % elapsed)


def watched(trace):
    """What fetch_tool's watch saw: for each request sent, the automatic
    logon policy set on its handle since it was opened (None: none); and
    the automatic logon each proxy lookup asked for."""
    policies = {}
    sent = []
    lookups = []
    for line in trace.diagnoses:
        m = re.match(r"watch: (request opened|request sent|autologon policy on) (\S+?)(?:: (\d+))?$", line)
        if m and m.group(1) == "request opened":
            policies[m.group(2)] = None
        elif m and m.group(1) == "autologon policy on":
            policies[m.group(2)] = int(m.group(3))
        elif m:
            sent.append(policies.get(m.group(2), "never opened"))
        m = re.match(r"watch: proxy lookup's automatic logon on \S+: (\d+)$", line)
        if m:
            lookups.append(int(m.group(1)))
    return sent, lookups


@case
def fetch_winhttp_offers_no_logon(ctx):
    # Someone on the path, or a proxy found on the LAN, asks for the
    # player's Windows logon: no request and no proxy lookup offers it.
    # Wine's WinHTTP never answers such a challenge by itself, so the watch
    # also shows what each request asked WinHTTP for.
    logon = b"Negotiate\r\n%s: NTLM\r\n"
    challenge = b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + (logon % b"WWW-Authenticate")
    proxy_challenge = (b"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " +
                       (logon % b"Proxy-Authenticate"))
    with ScriptedServer(default=[("send", challenge + b"Content-Length: 0\r\n\r\n")]) as script, \
            ScriptedServer(default=[("send", proxy_challenge + b"Content-Length: 0\r\n\r\n")]) as proxy:
        watch = {"FETCH_TOOL_WATCH_LOGON": "1",
                 "FETCH_TOOL_PROXY_SCRIPT": "http://127.0.0.1:%d/proxy.pac" % script.port}
        rows = [
            # (what, routes, url, environment, who asks for the logon: None for the fetch's own server, and how
            # many requests it sees)
            ("a server, after a redirect",
             {"/p": redirect(b"/auth", 0), "/auth": [("send", challenge + b"Content-Length: 0\r\n\r\n")]},
             WINHTTP_URL, watch, None, 2),
            ("the machine's proxy", {}, "http://localhost:1/p",
             dict(watch, http_proxy="http://127.0.0.1:%d" % proxy.port), proxy, 1),
        ]
        for what, routes, url, env, challenger, requests in rows:
            seen = {}
            code, _, _ = fetch(ctx, "no-logon", routes, url=url, env=env, reason="http-status", seen=seen)
            expect_equal(code, 1, what + ": exit code")
            asked = (challenger or seen["server"]).requests
            expect_equal(len(asked), requests, what + ": requests %r" % asked)
            for request in asked + script.requests:
                expect(b"authorization:" not in request.lower(), what + ": credentials offered in %r" % request)
            sent, lookups = watched(seen["trace"])
            expect_equal(sent, [2] * requests, what + ": automatic logon policy of each request sent")
            expect_equal(lookups, [0] * requests, what + ": automatic logon of each proxy lookup")
        expect(script.requests, "the proxy script was never asked for")


@case
def package_budget_ends_an_attempt_just_above_the_floor(ctx):
    # Scaled down: the floor 4 KiB in any 4 s, the budget of a package of
    # 100,000 bytes 25,000 bytes/s plus 1 s: 5 s an attempt. The server
    # sends a third above the floor, every attempt continuing the bytes kept:
    # each ends with its budget, and the bytes stay for the next run.
    package = PACKAGE[:100000]
    budget = 5.0

    def paced(request):
        asked = re.search(rb"\r\nRange: bytes=(\d+)-\r\n", request)
        start = int(asked.group(1)) if asked else 0
        if asked:
            yield ("send", b"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes %d-%d/%d\r\n"
                           b"Content-Length: %d\r\n\r\n" % (start, len(package) - 1, len(package),
                                                              len(package) - start))
        else:
            yield ("send", b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(package))
        began = time.monotonic()
        for i, offset in enumerate(range(start, len(package), 140)):
            yield ("sleep", max(0.0, began + i * 0.1 - time.monotonic()))
            yield ("send", package[offset:offset + 140])

    folder = ctx.fresh_dir("package-budget")
    with ScriptedServer(default=paced) as server:
        code, elapsed, trace = run_fetch_tool(
            ctx, folder, ["127.0.0.1", server.port, "/p", "unused", 5000, 3000, 1 << 32, 4096, 4000, 30000, 0, 0,
                          25000, 1000, len(package), hashlib.sha256(package).hexdigest()])
    expect_equal(code, 1, "exit code")
    expect_equal([d.split(": ")[1:3] for d in trace.diagnoses if d.startswith("fetch_tool: ")],
                 [["reply attempt %d" % n, "package-too-slow"] for n in (1, 2, 3)] + [["reply", "package-too-slow"]],
                 "diagnoses")
    # Resumed each time from what the attempts before it brought.
    starts = [int(m.group(1)) if m else 0
              for m in (re.search(rb"\r\nRange: bytes=(\d+)-\r\n", r) for r in server.requests)]
    expect(len(starts) == 4 and starts[0] == 0 and all(a < b for a, b in zip(starts, starts[1:])),
           "requests from %r" % starts)
    # Each attempt ended with its budget: the next request came after the
    # budget and the pause (1, 2, 4 s, stretched by up to half).
    for n, (earlier, later) in enumerate(zip(server.request_times, server.request_times[1:]), 1):
        pause = 2 ** (n - 1)
        gap = later - earlier
        expect(budget + pause - 0.2 <= gap <= budget + pause * 1.5 + SLACK,
               "attempt %d ended %.1f s after its request" % (n, gap - pause))
    kept = open(os.path.join(folder, "tempKestrova2013New.exe.part"), "rb").read()
    expect(starts[-1] < len(kept) < len(package) and kept == package[:len(kept)],
           "kept %d bytes, the last attempt from %d" % (len(kept), starts[-1]))
    expect_equal(open(os.path.join(folder, "tempKestrova2013New.exe.part.note"), "rb").read(),
                 b"renewer-partial-v1\nsize=%d\nsha256=%s\n" % (len(package),
                                                                    hashlib.sha256(package).hexdigest().encode()),
                 "note of the kept bytes")
    expect(not os.path.exists(os.path.join(folder, "tempKestrova2013New.exe")), "a package without its bytes")
    expect(elapsed < 4 * budget + 10.5 + SLACK, "took %.1f s" % elapsed)
