"""The fetch's time-outs and caps, through fetch_tool.exe with small limits;
over Winsock, and over WinHTTP where the bound is WinHTTP's to keep."""
import os
import time

from renewer_cases import PACKAGE, case, expect, expect_equal
from scripted_server import ScriptedServer, ok
from wine_env import ConsoleTrace

IDLE_MS = 1000
WINHTTP_URL = "http://127.0.0.1:PORT/p"


def fetch(ctx, name, steps, cap=1 << 32, idle_ms=IDLE_MS, existing=None, reason=None, floor=(0, 0), url=None,
          env=None, deadlines=(30000, 0)):
    """Runs fetch_tool against a server replying `steps`; returns its exit
    code, the output file's content (None when absent) and the seconds taken.
    `reason` is the failure the fetch must report, None when it must succeed.
    `url` (PORT stands for the server's port) is fetched through WinHTTP.
    `deadlines` are the head's and the body's, in ms (0: none)."""
    folder = ctx.fresh_dir(name)
    target = os.path.join(folder, "out.bin")
    if existing is not None:
        with open(target, "wb") as f:
            f.write(existing)
    trace = folder + ".trace"
    with ScriptedServer(default=steps) as server:
        began = time.monotonic()
        path = url.replace("PORT", str(server.port)) if url else "/p"
        code = ctx.wine.run([ctx.tool("fetch_tool.exe"), "127.0.0.1", str(server.port), path, "out.bin",
                             "5000", str(idle_ms), str(cap), str(floor[0]), str(floor[1]), str(deadlines[0]),
                             str(deadlines[1]), "0"],
                            cwd=folder, trace_file=trace, env=env)
        elapsed = time.monotonic() - began
    content = open(target, "rb").read() if os.path.exists(target) else None
    expect(not os.path.exists(target + ".part"), name + ": scratch file left")
    # Every reason these cases set up is the server's reply's.
    diagnosis = ConsoleTrace(trace).last_diagnosis("fetch_tool")
    expect_equal(diagnosis, ("fetch_tool", "reply", reason) if reason else None, name + ": diagnosis")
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
