"""End-to-end cases of Renewer.exe under Wine: every outcome of a run."""
import hashlib
import os
import re
import subprocess
import time
import urllib.parse

from game import Game, RunResult, started_records
from harness import wait_until
from messages import BUILDING, BUSY, CLOSING, CONFIG_FAILED, DOWNLOADED, OPENING, UPDATE_FAILED, VERIFYING
from scripted_server import NOT_FOUND, ScriptedServer, ok
from wine_env import ConsoleTrace

VERSION_PATH = "/remoteLauncherVersion.config"
PACKAGE_PATH = "/launcher/setup.exe"

RECORD = b"latestVersion=1.0.4\r\nremoteLatestLauncherUrl=/launcher/setup.exe\r\n"
# A Windows executable begins with "MZ"; then bytes of every value, NULs and
# line ends included, so any translation shows.
PACKAGE = b"MZ" + bytes((i * 7 + (i >> 8)) & 0xFF for i in range(299998))

CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def expect(cond, what):
    if not cond:
        raise AssertionError(what)


def expect_equal(actual, wanted, what):
    if actual != wanted:
        raise AssertionError("%s: got %r, wanted %r" % (what, actual, wanted))


def request_bytes(path, port_host="127.0.0.1", range_from=None):
    """The request Renewer sends; with `range_from`, the one that resumes."""
    head = b"GET " + path.encode() + b" HTTP/1.0\r\nHost: " + port_host.encode() + b"\r\nConnection: Close\r\n"
    if range_from is not None:
        head += b"Range: bytes=%d-\r\n" % range_from
    return head + b"\r\n"


def expect_reason(trace, stage, reason, what, program="renewer"):
    """The program's last diagnosis names this stage and reason: a case that
    sets up one failure must not pass on another."""
    expect_equal(trace.last_diagnosis(program), (program, stage, reason), what + ": diagnosis")


def expect_folder_unchanged(game, what, before=None):
    """Nothing in the game folder was added, removed or changed since
    `before` (a snapshot), by default since the last run began."""
    expect_equal(game.changed_files(before), [], what + ": files changed")


def expect_failure(game, result, message, what, stage, reason):
    expect_equal(result.code, 1, what + ": exit code")
    expect_equal(result.trace.console_opened, 1, what + ": consoles opened")
    expect_equal(result.trace.writes[-1], message, what + ": last message")
    expect(result.trace.waited_for_key, what + ": no key wait")
    expect_reason(result.trace, stage, reason, what)


def expect_progress(writes, what):
    """Opening line, a line for each new percentage (paced, so possibly
    none for a fast download), closing line."""
    expect_equal(writes[0], OPENING, what + ": opening line")
    expect_equal(writes[-1], CLOSING, what + ": closing line")
    percents = [0]
    for w in writes[1:-1]:
        m = re.fullmatch(re.escape(DOWNLOADED) + r"(\d+)%", w)
        expect(m is not None, what + ": not a progress line: %r" % w)
        percents.append(int(m.group(1)))
    expect(all(a < b for a, b in zip(percents, percents[1:])) and percents[-1] <= 99,
           what + ": percentages %r" % percents)
    return percents[1:]


def start_running_launcher(ctx, name):
    """A stand-in running under the file name `name`, from a folder of its own."""
    folder = ctx.fresh_dir("running-" + name.replace(".", "-"))
    exe = os.path.join(folder, name)
    ctx.standin(exe, "hold")
    open(exe + ".hold", "w").close()
    proc = ctx.wine.start([exe], cwd=folder)
    started_records(exe)  # it shows up in the process list before it logs
    return exe, proc


def stop_running_launcher(exe, proc):
    os.remove(exe + ".hold")
    proc.wait(timeout=30)


def versions_case(ctx, name, record, launcher=True, version=b"1.0.3", routes=None):
    routes = routes or {VERSION_PATH: ok(record), PACKAGE_PATH: ok(PACKAGE)}
    server = ScriptedServer(routes)
    game = Game(ctx, name, port=server.port, version=version, launcher=launcher)
    with server:
        result = game.run()
    return game, server, result


def expect_updated(game, server, result, version, what, package_path=PACKAGE_PATH, package=PACKAGE,
                   package_requests=None, diagnoses=()):
    """A whole update: `package_requests` are the package requests' bytes (one
    plain request unless given), `diagnoses` the stages of the lines the run
    wrote (an attempt that was tried again writes one)."""
    expect_equal(result.code, 0, what + ": exit code")
    if server is not None:
        wanted = [request_bytes(package_path)] if package_requests is None else package_requests
        expect_equal(server.requests, [request_bytes(VERSION_PATH)] + wanted, what + ": requests")
    expect_equal(game.read("tempKestrova2013New.exe"), package, what + ": package file")
    for leftover in ("tempKestrova2013New.exe.part", "tempKestrova2013New.exe.part.note"):
        expect_equal(game.read(leftover), None, what + ": " + leftover)
    expect_equal(game.read("Bin/launcherVersion.txt"), version, what + ": version file")
    expect_equal(result.trace.writes[:2], [VERIFYING, BUILDING], what + ": waiting lines")
    expect_progress(result.trace.writes[2:], what)
    expect(not result.trace.waited_for_key, what + ": waited for a key")
    starts = game.installer_starts()
    expect_equal(len(starts), 1, what + ": Installer starts")
    expect_installer_arguments(result, starts[0][1], package, what)
    expect_equal(starts[0][2].lower(), game.windows_path().lower(), what + ": Installer directory")
    expect_equal(game.launcher_starts(expect=False), [], what + ": launcher started")
    expect_equal([d.split(": ")[1] for d in result.trace.diagnoses], list(diagnoses), what + ": diagnoses")


def expect_installer_arguments(result, command_line, package, what):
    """Installer was told the version the game had before the run (`result`),
    and the size of the package (and its SHA-256, when the record named one)."""
    m = re.fullmatch(r"\.\\Bin\\Installer\.exe --previous-version=(\S*) --package-size=(\d+)"
                     r"(?: --package-sha256=([0-9a-f]{64}))?", command_line)
    expect(m is not None, what + ": Installer command line %r" % command_line)
    # The version as Renewer reads the file: text mode (CR LF as LF, 0x1A
    # ends it), up to a NUL; none when there is no file.
    before = (result.version_before or b"").split(b"\x1a")[0].replace(b"\r\n", b"\n").split(b"\0")[0]
    expect_equal(urllib.parse.unquote_to_bytes(m.group(1)), before, what + ": previous version handed to Installer")
    expect_equal(int(m.group(2)), len(package), what + ": package size handed to Installer")
    if m.group(3) is not None:
        expect_equal(m.group(3), hashlib.sha256(package).hexdigest(), what + ": SHA-256 handed to Installer")


# --- the outcome table -----------------------------------------------------

@case
def busy_launcher_running(ctx):
    exe, proc = start_running_launcher(ctx, "Portico.exe")
    try:
        server = ScriptedServer({VERSION_PATH: ok(RECORD)})
        game = Game(ctx, "busy", port=server.port)
        with server:
            result = game.run()
    finally:
        stop_running_launcher(exe, proc)
    expect_failure(game, result, BUSY, "busy", "launcher", "launcher-running")
    expect_equal(result.trace.writes, [BUSY], "busy: console text")
    expect_equal(server.requests, [], "busy: requests")
    expect_folder_unchanged(game, "busy")


@case
def launcher_name_differs_in_case(ctx):
    exe, proc = start_running_launcher(ctx, "portico.exe")
    try:
        game, server, result = versions_case(ctx, "case-differs", b"latestVersion=1.0.3\n", version=b"1.0.3")
    finally:
        stop_running_launcher(exe, proc)
    expect_equal(result.code, 0, "exit code")
    expect_equal(result.trace.console_opened, 0, "consoles opened")
    expect_equal(len(game.launcher_starts()), 1, "launcher starts")


@case
def no_address(ctx):
    configs = {
        "missing": None,
        "port zero": b"127.0.0.1\n0\n",
        "port not a number": b"127.0.0.1\nhttp\n",
        "port in hex": b"127.0.0.1\n0x50\n",
        "empty host": b"\n80\n",
        "empty file": b"",
        "no port line": b"127.0.0.1\n",
        "one line without LF": b"127.0.0.1",
        "lines ended by CR alone": b"127.0.0.1\r80\r",
        "host of 1024 characters": b"a" * 1024 + b"\n80\n",
    }
    with ScriptedServer({VERSION_PATH: ok(RECORD)}) as server:
        for what, config in configs.items():
            game = Game(ctx, "no-address", port=None)
            if config is not None:
                game.write("Bin/config.dat", config.replace(b"80", b"%d" % server.port))
            result = game.run()
            expect_failure(game, result, CONFIG_FAILED, what, "config", "config-unusable")
            expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
            expect_folder_unchanged(game, what)
    expect_equal(server.requests, [], "requests")


@case
def port_uses_low_16_bits(ctx):
    server = ScriptedServer({VERSION_PATH: ok(b"latestVersion=1.0.3\n")})
    game = Game(ctx, "port-wraps", port=server.port + 65536)
    with server:
        result = game.run()
    expect_equal(result.code, 0, "exit code")
    # The Host header never carries the port.
    expect_equal(server.requests, [request_bytes(VERSION_PATH)], "requests")


@case
def no_record(ctx):
    replies = {
        "404": (NOT_FOUND, "http-status"),
        "close without reply": ([], "closed-before-head"),
        "not HTTP": ([("send", b"SSH-2.0-OpenSSH_9.2\r\n\r\n")], "malformed-head"),
        "500": ([("send", b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")], "http-status"),
        # Announced far past the record's cap: refused at once, nothing stored.
        "10 GB announced": ([("send", b"HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n" + RECORD),
                             ("hang", 60)], "length-over-cap"),
    }
    for what, (steps, reason) in replies.items():
        began = time.monotonic()
        game, server, result = versions_case(ctx, "no-record", None, routes={VERSION_PATH: steps})
        expect(time.monotonic() - began < 20, what + ": took %.1f s" % (time.monotonic() - began))
        expect_failure(game, result, CONFIG_FAILED, what, "reply", reason)
        expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
        # A connection that dropped is tried again; a reply refused on its merits is not.
        asked = 4 if reason == "closed-before-head" else 1
        expect_equal(server.requests, [request_bytes(VERSION_PATH)] * asked, what + ": requests")
        expect_folder_unchanged(game, what)
    # Nothing listens on a port just released: the connection is refused.
    game = Game(ctx, "refused", port=server.port)
    expect_failure(game, game.run(), CONFIG_FAILED, "refused", "connection", "connect-failed")


@case
def record_values_too_long(ctx):
    # One character more than the field holds: the record names a version it
    # cannot be recorded under, or a path that cannot be asked for.
    records = {
        "version of 20": b"latestVersion=1.0.7-beta.2026-12-1\nremoteLatestLauncherUrl=/launcher/setup.exe\n",
        "version of 21": b"latestVersion=1.0.7-beta.2026-12-12\nremoteLatestLauncherUrl=/launcher/setup.exe\n",
        "path of 200": b"latestVersion=1.0.4\nremoteLatestLauncherUrl=/" + b"p" * 199 + b"\n",
    }
    for what, record in records.items():
        game, server, result = versions_case(ctx, "too-long", record)
        expect_failure(game, result, CONFIG_FAILED, what, "record", "record-value-too-long")
        expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
        expect_equal(server.requests, [request_bytes(VERSION_PATH)], what + ": requests")
        expect_folder_unchanged(game, what)


@case
def record_version_with_control_byte(ctx):
    # Written whole but read back from the text-mode version file cut at the
    # 0x1A, such a version would never match itself: every run would install
    # the package again.
    for what, version in (("0x1A", b"1.0.4\x1a"), ("0x01", b"1.0\x014"), ("0x7F", b"1.0.4\x7f")):
        record = b"latestVersion=" + version + b"\nremoteLatestLauncherUrl=/launcher/setup.exe\n"
        game, server, result = versions_case(ctx, "control-byte", record)
        expect_failure(game, result, CONFIG_FAILED, what, "record", "version-control-byte")
        expect_equal(result.trace.writes, [CONFIG_FAILED], what + ": console text")
        expect_equal(server.requests, [request_bytes(VERSION_PATH)], what + ": requests")
        expect_folder_unchanged(game, what)
        expect_equal(game.installer_starts(expect=False), [], what + ": Installer starts")


@case
def current(ctx):
    game, server, result = versions_case(ctx, "current", b"latestVersion=1.0.3\nremoteLatestLauncherUrl=/x.exe\n")
    expect_equal(result.code, 0, "exit code")
    expect_equal(result.trace.console_opened, 0, "consoles opened")
    expect_equal(result.trace.writes, [], "console text")
    expect_equal(server.requests, [request_bytes(VERSION_PATH)], "requests")
    starts = game.launcher_starts()
    expect_equal(len(starts), 1, "launcher starts")
    expect_equal(starts[0][1], ".\\Bin\\Portico.exe -popupwindow", "launcher command line")
    expect_equal(starts[0][2].lower(), game.windows_path().lower(), "launcher directory")
    expect_equal(game.installer_starts(expect=False), [], "Installer starts")
    # A current launcher costs the folder nothing: no write, no scratch file.
    expect_folder_unchanged(game, "current")


@case
def nothing_to_fetch(ctx):
    game, server, result = versions_case(ctx, "nothing", b"no keys in here\n")
    expect_failure(game, result, UPDATE_FAILED, "nothing to fetch", "record", "nothing-to-fetch")
    expect_equal(result.trace.writes, [UPDATE_FAILED], "console text")
    expect_equal(server.requests, [request_bytes(VERSION_PATH)], "requests")
    expect_folder_unchanged(game, "nothing to fetch")


@case
def fetch_failed(ctx):
    game, server, result = versions_case(ctx, "fetch-failed", RECORD, routes={VERSION_PATH: ok(RECORD)})
    expect_failure(game, result, UPDATE_FAILED, "fetch failed", "reply", "http-status")
    # Refused on its merits: asked once, not again.
    expect_equal(len(result.trace.diagnoses), 1, "diagnoses")
    expect_equal(result.trace.writes, [VERIFYING, BUILDING, UPDATE_FAILED], "console text")
    expect_equal(server.requests, [request_bytes(VERSION_PATH), request_bytes(PACKAGE_PATH)], "requests")
    expect_equal(game.installer_starts(expect=False), [], "Installer starts")
    expect_folder_unchanged(game, "fetch failed")


@case
def updated(ctx):
    game, server, result = versions_case(ctx, "updated", RECORD)
    expect_updated(game, server, result, b"1.0.4", "updated")
    expect_equal(sorted(f for f in game.files() if not f.startswith("Bin/")),
                 ["Renewer.exe", "tempKestrova2013New.exe"], "scratch files left")


@case
def updated_without_content_length_in_pieces(ctx):
    # The head arrives byte by byte and the body in uneven pieces until the close.
    head = b"HTTP/1.0 200 OK\r\nServer: scripted\r\n\r\n"
    steps = [("send", head[i:i + 1]) for i in range(len(head))]
    steps += [("sleep", 0.05)]
    for start in range(0, len(PACKAGE), 70000):
        steps += [("send", PACKAGE[start:start + 70000]), ("sleep", 0.05)]
    game, server, result = versions_case(ctx, "pieces", RECORD,
                                         routes={VERSION_PATH: ok(RECORD), PACKAGE_PATH: steps})
    expect_updated(game, server, result, b"1.0.4", "pieces")
    # Without a length the percentage is of the 10 MiB mark: 300000 bytes is
    # 2 %, and the pieces come slowly enough for a line to be shown.
    expect_equal(expect_progress(result.trace.writes[2:], "pieces")[-1:], [2], "last percentage")


@case
def updated_in_code_page_936(ctx):
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "cp936", port=server.port)
    with server:
        result = game.run(lang="zh_CN.UTF-8")
    expect_updated(game, server, result, b"1.0.4", "cp936")


@case
def failure_messages_in_both_code_pages(ctx):
    for lang, prompt in (("zh_CN.UTF-8", "\u8bf7\u6309\u4efb\u610f\u952e"), ("en_US.UTF-8", "Press any key")):
        game = Game(ctx, "codepage", port=None)
        result = game.run(lang=lang)
        expect_failure(game, result, CONFIG_FAILED, lang, "config", "config-unusable")
        # cmd.exe's own prompt shows which code page the run had.
        expect(prompt in result.trace.pause_prompt, lang + ": pause prompt %r" % result.trace.pause_prompt)


@case
def equal_versions_launcher_missing(ctx):
    record = b"latestVersion=1.0.3\nremoteLatestLauncherUrl=/launcher/setup.exe\n"
    game, server, result = versions_case(ctx, "no-launcher", record, launcher=False)
    expect_updated(game, server, result, b"1.0.3", "launcher missing")


@case
def version_file_with_line_end(ctx):
    # "1.0.3" CR LF reads as "1.0.3" LF, which never equals a latestVersion;
    # the update writes the version back with no line end.
    record = b"latestVersion=1.0.3\nremoteLatestLauncherUrl=/launcher/setup.exe\n"
    game, server, result = versions_case(ctx, "crlf-version", record, version=b"1.0.3\r\n")
    expect_updated(game, server, result, b"1.0.3", "line end")


@case
def version_file_missing(ctx):
    # Any latestVersion differs from the empty local version.
    game, server, result = versions_case(ctx, "version-missing", RECORD, version=None)
    expect_updated(game, server, result, b"1.0.4", "missing, record has a version")
    # A record without latestVersion then counts as equal: the launcher starts.
    game, server, result = versions_case(ctx, "version-missing-2", b"remoteLatestLauncherUrl=/x\n", version=None)
    expect_equal(result.code, 0, "exit code")
    expect_equal(result.trace.console_opened, 0, "consoles opened")
    expect_equal(len(game.launcher_starts()), 1, "launcher starts")


@case
def record_without_latest_version(ctx):
    game, server, result = versions_case(ctx, "url-only", b"remoteLatestLauncherUrl=/launcher/setup.exe\n")
    expect_updated(game, server, result, b"", "url only")


@case
def record_without_url(ctx):
    game, server, result = versions_case(ctx, "version-only", b"latestVersion=1.0.4\n",
                                         routes={VERSION_PATH: ok(b"latestVersion=1.0.4\n"), "": ok(PACKAGE)})
    # The fetch is made all the same, with an empty request path.
    expect_updated(game, server, result, b"1.0.4", "version only", package_path="")


@case
def installer_missing(ctx):
    server = ScriptedServer({VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(PACKAGE)})
    game = Game(ctx, "no-installer", port=server.port, installer=False)
    with server:
        result = game.run()
    expect_failure(game, result, UPDATE_FAILED, "Installer missing", "after-download", "installer-start-failed")
    expect_equal(result.trace.writes[:2], [VERIFYING, BUILDING], "waiting lines")
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", "version file")


@case
def key_wait_holds_the_console(ctx):
    # The pause has begun once cmd.exe has written its prompt to the trace;
    # from then on Renewer must still run, however slowly Wine started it,
    # and end only after the key.
    game = Game(ctx, "key-wait", port=None)
    proc = ctx.wine.start(["Renewer.exe"], cwd=game.root, stdin=subprocess.PIPE, trace_file=game.trace_path)
    try:
        wait_until(lambda: proc.poll() is not None or b"Press any key" in read_file(game.trace_path), 60,
                   "the pause prompt")
        prompted = ConsoleTrace(game.trace_path)
        expect(any("Press any key" in w for w in prompted.other_writes), "no pause prompt within 60 s")
        expect(proc.poll() is None, "Renewer ended without a key press")
        expect_equal(prompted.writes, [CONFIG_FAILED], "console text before the key")
        proc.stdin.write(b"\n")
        proc.stdin.close()
        expect_equal(proc.wait(timeout=30), 1, "exit code")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    # The key was read after the prompt, and the run ended for the reason set up.
    expect_failure(game, RunResult(1, ConsoleTrace(game.trace_path)), CONFIG_FAILED, "key wait", "config",
                   "config-unusable")


# --- replies the package fetch must refuse ---------------------------------

# (steps, the group and the reason the package fetch or check fails for)
FAILED_REPLIES = {
    "404 other phrase": ([("send", b"HTTP/1.1 404 Missing\r\nContent-Length: 5\r\n\r\nnope!")], "reply", "http-status"),
    "403": ([("send", b"HTTP/1.1 403 Forbidden\r\n\r\ndenied")], "reply", "http-status"),
    "redirect": ([("send", b"HTTP/1.1 302 Found\r\nLocation: /launcher/other.exe\r\n\r\n")], "reply", "http-status"),
    "close without reply": ([], "reply", "closed-before-head"),
    "close inside the head": ([("send", b"HTTP/1.1 200 OK\r\nContent-Le")], "reply", "closed-before-head"),
    "lone LF line ends": ([("send", b"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc")], "reply", "closed-before-head"),
    "reset mid-body": ([("send", b"HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + PACKAGE[:50000]),
                        ("reset",)], "reply", "connection-reset"),
    "short Content-Length": ([("send", b"HTTP/1.1 200 OK\r\nContent-Length: 300001\r\n\r\n" + PACKAGE)],
                             "reply", "closed-short"),
    "malformed Content-Length": ([("send", b"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n" + PACKAGE)],
                                 "reply", "malformed-head"),
    # Complete replies that are not the package: saved, they would make
    # Installer fail and the version be recorded all the same.
    "204": ([("send", b"HTTP/1.1 204 No Content\r\n\r\n")], "reply", "http-status"),
    "206 nobody asked for": (ok(PACKAGE, status=b"206 Partial Content",
                                extra=b"Content-Range: bytes 0-299999/300000\r\n"), "reply", "http-status"),
    "gzip": (ok(PACKAGE, extra=b"Content-Encoding: gzip\r\n"), "reply", "content-coding"),
    "chunked": ([("send", b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          b"2\r\nMZ\r\n0\r\n\r\n")], "reply", "transfer-coding"),
    "Content-Length 0": (ok(b""), "package", "package-empty"),
    "not an executable": (ok(b"<html>502 Bad Gateway</html>"), "package", "package-not-executable"),
}


OLD_PACKAGE = b"package of an earlier run"


def failed_update_over_earlier_package(ctx, name, record, package_reply, what, stage, reason):
    """Runs an update whose package fetch or check must fail for `reason` (of
    the group `stage`), in a game folder that still holds the package of an
    earlier run; checks the failure."""
    server = ScriptedServer({VERSION_PATH: ok(record), PACKAGE_PATH: package_reply})
    game = Game(ctx, name, port=server.port)
    game.write("tempKestrova2013New.exe", OLD_PACKAGE)
    with server:
        result = game.run()
    expect_failure(game, result, UPDATE_FAILED, what, stage, reason)
    expect_equal(result.trace.writes[:2], [VERIFYING, BUILDING], what + ": waiting lines")
    return game, server


def expect_nothing_lost(game, what, package=OLD_PACKAGE):
    """A failed update left the folder as the run found it: the version, the
    earlier package, no scratch file; and started nothing."""
    expect_equal(game.read("Bin/launcherVersion.txt"), b"1.0.3", what + ": version file")
    expect_equal(game.read("tempKestrova2013New.exe"), package, what + ": package file")
    expect_folder_unchanged(game, what)
    expect_equal(game.installer_starts(expect=False), [], what + ": Installer starts")


@case
def package_replies_refused(ctx):
    for what, (steps, stage, reason) in FAILED_REPLIES.items():
        game, _ = failed_update_over_earlier_package(ctx, "refused-reply", RECORD, steps, what, stage, reason)
        expect_nothing_lost(game, what)


@case
def package_accepted_despite_404_text_in_body(ctx):
    body = b"MZ HTTP/1.1 404 Not Found\r\n" + PACKAGE  # the text inside the body, not the status
    routes = {VERSION_PATH: ok(RECORD), PACKAGE_PATH: ok(body)}
    game, server, result = versions_case(ctx, "404-in-body", RECORD, routes=routes)
    expect_equal(result.code, 0, "exit code")
    expect_equal(game.read("tempKestrova2013New.exe"), body, "package file")


@case
def content_length_ends_the_body(ctx):
    # The server keeps the connection open after the promised bytes: the
    # length, not the close, ends the transfer; extra bytes are not the body.
    steps = [("send", b"HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + PACKAGE + b"trailing"), ("hang", 60)]
    game, server, result = versions_case(ctx, "length-ends", RECORD,
                                         routes={VERSION_PATH: ok(RECORD), PACKAGE_PATH: steps})
    expect_updated(game, server, result, b"1.0.4", "length ends the body")
