#!/usr/bin/env python3
"""Measures Renewer against curl on local servers (127.0.0.1) and prints the figures.

  - nginx (sendfile on) serving a 256 MiB package: curl and Renewer.exe under
    Wine in interleaved pairs, curl writing a new file each run. The clock is
    nginx's own $request_time of the package request, the same for both
    clients. Renewer's whole update run is split into its phases, read off
    nginx's log ($msec, $request_time) and the process's start and end:
      launch       Renewer started -> the record's request began (Wine's start,
                   the local files, the connection)
      record       the record's request
      to package   the record's end -> the package's request began (parsing,
                   the console, the scratch file)
      transfer     the package's request
      after        the package's end -> Renewer exited (the size and hash
                   check, the rename, Installer's start, the version file,
                   the console's last line)
    once with a record naming no hash and once with size and SHA-256;
  - Python's http.server serving the same package: the same pairs, timed
    from outside (Python's server is slower than either client, so this
    ratio measures the server more than the clients);
  - Renewer's peak resident memory during a download (VmHWM);
  - the current path (Renewer's start to the launcher's start) against
    starting the launcher stand-in directly under Wine;
  - the current path with the record from the two-line config.dat (plain
    HTTP/1.0 over Winsock) against the record at an https URL (WinHTTP and
    a TLS connection to nginx, with the tests' own authority trusted in the
    bench's prefix), in interleaved pairs.

`--line-rate` measures instead what a player on a fast line sees: nginx
sending at `--rate` MiB/s (limit_rate, 40 by default) a package of
`--package-mib` MiB (128 by default) made of an executable front
(package_stub.exe) and a payload, run by the real Installer. In interleaved
pairs (5 by default) curl and Renewer fetch it, once with a record naming no
hash and once with size and SHA-256; Renewer's whole run is set against
curl's transfer (both on nginx's clock). A third run each time, of the build
made with RENEWER_PHASE_TIMES (`--times-build DIR`), writes a time line as
each step ends (OutputDebugStringA, read with WINEDEBUG=+debugstr): they
split the time after the last byte into its steps. `--against SHIP[,TIMES]`
measures an earlier build (and its times build) in the same pairs, first in
each, for a before and after on one machine's same moments.

Run through tools/bench.sh, which builds first. `--build DIR` measures
another 32-bit build (an older commit's, say), `--pairs N` changes the count,
`--current-only` measures only the current path (both comparisons).
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from game import STANDIN_MARKER, Context  # noqa: E402
from harness import wait_until  # noqa: E402
from nginx_server import Nginx, free_port, wait_listening  # noqa: E402
from tls_certs import test_certificates  # noqa: E402
from wine_env import WineEnv  # noqa: E402

PAIRS = 9
PACKAGE_MIB = 256
BENCH = os.path.join(ROOT, "build", "bench")
BUILD = os.path.join(ROOT, "build", "win-i686")
TIMES_BUILD = os.path.join(ROOT, "build", "win-i686-times")
STANDIN = os.path.join(BUILD, "tests", "tools", "standin.exe")
PACKAGE_STUB = os.path.join(BUILD, "tests", "tools", "package_stub.exe")
PACKAGE_URL_PATH = "/launcher/setup.exe"
PHASES = ("launch", "record", "to package", "transfer", "after")


def make_package(path, size):
    """A package of `size` bytes that begins like an executable."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    block = bytearray(os.urandom(1 << 20))
    block[:2] = b"MZ"
    with open(path, "wb") as f:
        for _ in range(size // len(block)):
            f.write(block)


def make_www(name, package_bytes, hashed):
    www = os.path.join(BENCH, name)
    package = os.path.join(www, "launcher", "setup.exe")
    os.makedirs(os.path.dirname(package), exist_ok=True)
    make_package(package, package_bytes)
    record = b"latestVersion=2.0.0\r\nremoteLatestLauncherUrl=" + PACKAGE_URL_PATH.encode() + b"\r\n"
    if hashed:
        digest = hashlib.sha256()
        with open(package, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        record += b"remoteLatestLauncherSize=%d\r\nremoteLatestLauncherSha256=%s\r\n" % (
            package_bytes, digest.hexdigest().encode())
    with open(os.path.join(www, "remoteLauncherVersion.config"), "wb") as f:
        f.write(record)
    return www


def make_game(name, port, version):
    game = os.path.join(BENCH, name)
    shutil.rmtree(game, ignore_errors=True)
    os.makedirs(os.path.join(game, "Bin"))
    shutil.copyfile(os.path.join(BUILD, "Renewer.exe"), os.path.join(game, "Renewer.exe"))
    shutil.copyfile(STANDIN, os.path.join(game, "Bin", "Portico.exe"))
    # Takes the folder over as Installer does; Renewer would otherwise wait
    # out the hand-over on every run.
    with open(STANDIN, "rb") as f:
        installer = f.read() + STANDIN_MARKER + b"lockfolder\n"
    with open(os.path.join(game, "Bin", "Installer.exe"), "wb") as f:
        f.write(installer)
    with open(os.path.join(game, "Bin", "config.dat"), "wb") as f:
        f.write(b"127.0.0.1\r\n%d\r\n" % port)
    with open(os.path.join(game, "Bin", "launcherVersion.txt"), "wb") as f:
        f.write(version)
    return game


def find_pids(needle):
    pids = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if needle in f.read():
                        pids.append(pid)
            except OSError:
                pass
    return pids


def vm_hwm_kib(pid):
    try:
        with open("/proc/%s/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_renewer(wine, game, watch_memory=False):
    """Runs Renewer to its end; returns (start, end, peak resident KiB), the
    times as epoch seconds to compare with nginx's log."""
    began = time.time()
    proc = subprocess.Popen(["wine", "Renewer.exe"], cwd=game, env=wine.env(trace=False),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak, pids = 0, []
    while watch_memory and proc.poll() is None:
        # VmHWM is the process's own high-water mark, so a coarse poll of the
        # pids, found once, is enough and keeps the measuring cheap.
        pids = pids or find_pids(b"Renewer.exe")
        peak = max([peak] + [vm_hwm_kib(p) for p in pids])
        time.sleep(0.05)
    proc.wait()
    ended = time.time()
    if proc.returncode != 0:
        raise RuntimeError("Renewer failed with %d in %s" % (proc.returncode, game))
    return began, ended, peak


def run_curl(port, target):
    if os.path.exists(target):
        os.remove(target)  # a new file each run, as Renewer writes one
    began = time.monotonic()
    subprocess.run(["curl", "-s", "-f", "-o", target, "http://127.0.0.1:%d%s" % (port, PACKAGE_URL_PATH)],
                   check=True)
    return time.monotonic() - began


def nginx_requests(nginx, since):
    """[(path, start, seconds)] of the requests logged after entry `since`."""
    out = []
    for line in nginx.log()[since:]:
        path = line[0].split(" ")[1]
        end, seconds = float(line[3]), float(line[4])
        out.append((path, end - seconds, seconds))
    return out


def logged_requests(nginx, since, count):
    """nginx_requests, once `count` of them are in the log: nginx writes a
    request's line after its last byte has gone, which a client that has
    it may already have seen."""
    def logged():
        requests = nginx_requests(nginx, since)
        return requests[:count] if len(requests) >= count else None
    return wait_until(logged, 10, "%d requests in nginx's log" % count, interval=0.01)


def bench_nginx(wine, hashed):
    www = make_www("www-hashed" if hashed else "www", PACKAGE_MIB << 20, hashed)
    package_size = os.path.getsize(os.path.join(www, "launcher", "setup.exe"))
    curl_t, renewer_t, ratios, phases, peaks = [], [], [], {p: [] for p in PHASES}, []
    with Nginx(os.path.join(BENCH, "nginx-hashed" if hashed else "nginx-plain"), www) as nginx:
        for _ in range(PAIRS):
            seen = len(nginx.log())
            run_curl(nginx.port, os.path.join(BENCH, "curl.out"))
            curl_s = logged_requests(nginx, seen, 1)[0][2]
            seen = len(nginx.log())
            game = make_game("download", nginx.port, b"1.0.0")
            began, ended, peak = run_renewer(wine, game, watch_memory=True)
            if os.path.getsize(os.path.join(game, "tempKestrova2013New.exe")) != package_size:
                raise RuntimeError("the package arrived incomplete")
            requests = logged_requests(nginx, seen, 2)
            (_, record_start, record_s), (_, package_start, package_s) = requests
            curl_t.append(curl_s)
            renewer_t.append(package_s)
            ratios.append(package_s / curl_s)
            peaks.append(peak)
            for name, seconds in zip(PHASES, (record_start - began, record_s,
                                              package_start - (record_start + record_s), package_s,
                                              ended - (package_start + package_s))):
                phases[name].append(seconds)
            phases.setdefault("whole run", []).append(ended - began)
    return curl_t, renewer_t, ratios, phases, peaks


def bench_python(wine):
    www = make_www("www", PACKAGE_MIB << 20, False)
    port = free_port()
    log = os.path.join(BENCH, "python-server.log")
    with open(log, "wb") as out:
        server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port)],
                                  cwd=www, stdout=out, stderr=out)
    curl_t, whole_t = [], []
    try:
        wait_listening(port, server, "http.server", log)
        for _ in range(PAIRS):
            curl_t.append(run_curl(port, os.path.join(BENCH, "curl.out")))
            began, ended, _ = run_renewer(wine, make_game("download", port, b"1.0.0"))
            whole_t.append(ended - began)
    finally:
        server.terminate()
        server.wait()
    return curl_t, whole_t


def wait_for(path, began, limit=30):
    """Seconds from `began` until `path` appeared (asked every 2 ms)."""
    wait_until(lambda: os.path.exists(path), limit - (time.monotonic() - began), path + " to appear", interval=0.002)
    return time.monotonic() - began


def bench_current_path(wine):
    www = make_www("www-small", 1 << 20, False)
    via_renewer, direct = [], []
    env = wine.env(trace=False)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    with Nginx(os.path.join(BENCH, "nginx-current"), www) as nginx:
        for _ in range(PAIRS):
            game = make_game("current", nginx.port, b"2.0.0")
            log = os.path.join(game, "Bin", "Portico.exe.log")
            began = time.monotonic()
            proc = subprocess.Popen(["wine", "Renewer.exe"], cwd=game, env=env, **quiet)
            via_renewer.append(wait_for(log, began))
            proc.wait()
            os.remove(log)
            began = time.monotonic()
            proc = subprocess.Popen(["wine", ".\\Bin\\Portico.exe", "-popupwindow"], cwd=game, env=env, **quiet)
            direct.append(wait_for(log, began))
            proc.wait()
    return via_renewer, direct


def fetch_once(env, folder, path, port):
    """fetch_tool.exe fetching the record once (the Winsock fetch for a path,
    WinHTTP for a URL), timed from outside."""
    args = ["wine", os.path.join(BUILD, "tests", "tools", "fetch_tool.exe"), "127.0.0.1", str(port), path,
            "record.out", "15000", "30000", "65536", "0", "0", "30000", "30000", "0"]
    began = time.monotonic()
    subprocess.run(args, cwd=folder, env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic() - began


def bench_record_forms(wine):
    """Start to launcher start on the current path, the record from the
    two-line config.dat and from an https URL, in interleaved pairs; and,
    for the cost of one WinHTTP TLS connection, the fetch tool fetching the
    record over Winsock and over https, in interleaved pairs."""
    certificates = test_certificates(Context(BUILD, os.path.join(BENCH, "wine"), wine))
    www = make_www("www-small", 1 << 20, False)
    two_line, https = [], []
    env = wine.env(trace=False)
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    with Nginx(os.path.join(BENCH, "nginx-forms"), www, tls=certificates["localhost"]) as nginx:
        configs = ((two_line, b"127.0.0.1\r\n%d\r\n" % nginx.port),
                   (https, b"https://localhost:%d/remoteLauncherVersion.config\r\n" % nginx.tls_port))
        for _ in range(PAIRS):
            for times, config in configs:
                game = make_game("current", nginx.port, b"2.0.0")
                with open(os.path.join(game, "Bin", "config.dat"), "wb") as f:
                    f.write(config)
                log = os.path.join(game, "Bin", "Portico.exe.log")
                began = time.monotonic()
                proc = subprocess.Popen(["wine", "Renewer.exe"], cwd=game, env=env, **quiet)
                times.append(wait_for(log, began))
                if proc.wait() != 0:
                    raise RuntimeError("Renewer failed with %d in %s" % (proc.returncode, game))
        folder = os.path.join(BENCH, "fetch")
        os.makedirs(folder, exist_ok=True)
        winsock, winhttp = [], []
        for _ in range(PAIRS):
            winsock.append(fetch_once(env, folder, "/remoteLauncherVersion.config", nginx.port))
            winhttp.append(fetch_once(env, folder, "https://localhost:%d/remoteLauncherVersion.config"
                                      % nginx.tls_port, nginx.port))
    return two_line, https, winsock, winhttp


def make_line_rate_www(name, package_bytes, hashed):
    """The package: package_stub.exe followed by random bytes up to
    `package_bytes`, as a setup program carries its payload."""
    www = os.path.join(BENCH, name)
    package = os.path.join(www, "launcher", "setup.exe")
    os.makedirs(os.path.dirname(package), exist_ok=True)
    with open(PACKAGE_STUB, "rb") as f:
        front = f.read()
    if not (os.path.exists(package) and os.path.getsize(package) == package_bytes):
        block = os.urandom(1 << 20)
        with open(package, "wb") as f:
            left = package_bytes
            while left > 0:
                f.write(block[:left])
                left -= min(left, len(block))
    with open(package, "r+b") as f:
        f.write(front)
    return make_www(name, package_bytes, hashed)


def make_line_rate_game(name, port, build):
    """A game folder with `build`'s Renewer.exe and real Installer.exe."""
    game = make_game(name, port, b"1.0.0")
    shutil.copyfile(os.path.join(build, "Renewer.exe"), os.path.join(game, "Renewer.exe"))
    shutil.copyfile(os.path.join(build, "Installer.exe"), os.path.join(game, "Bin", "Installer.exe"))
    return game


# The steps a RENEWER_PHASE_TIMES build marks after the package's last byte,
# in the order they end today ("hash ready" only when the record names a
# hash). Each step's own time runs from the end of the one before it in
# that run, whatever the order an older build had.
AFTER_STEPS = ("last byte written", "fetch ended", "scratch closed", "hash ready", "checked", "renamed",
               "installer started", "version written", "console closed", "handed over")


def phase_times(trace):
    """{step: epoch seconds} of the "renewer: time: STEP: T" lines in a
    WINEDEBUG=+debugstr trace."""
    times = {}
    with open(trace, "rb") as f:
        for line in f.read().decode("ascii", "replace").splitlines():
            marker = line.find('OutputDebugStringA "renewer: time: ')
            if marker < 0:
                continue
            step, _, when = line[marker + len('OutputDebugStringA "renewer: time: '):].rstrip('"').split("\\n")[0] \
                .rpartition(": ")
            times.setdefault(step, float(when))
    return times


def wait_installed(wine, game):
    """Installer has run the package and removed it; the next run must not
    share the machine with it."""
    wine.wait_until_ended("Installer.exe")
    if os.path.exists(os.path.join(game, "tempKestrova2013New.exe")):
        raise RuntimeError("Installer left the package in " + game)


def run_line_rate_renewer(wine, nginx, build, result):
    """One update by `build`'s Renewer and Installer, its phases added to `result`."""
    seen = len(nginx.log())
    game = make_line_rate_game("line-rate", nginx.port, build)
    began, ended, _ = run_renewer(wine, game)
    wait_installed(wine, game)
    (_, record_start, record_s), (_, package_start, package_s) = logged_requests(nginx, seen, 2)
    result["transfer"].append(package_s)
    result["whole"].append(ended - began)
    for name, seconds in zip(PHASES, (record_start - began, record_s, package_start - (record_start + record_s),
                                      package_s, ended - (package_start + package_s))):
        result["phases"].setdefault(name, []).append(seconds)


def run_line_rate_times(wine, nginx, build, result):
    """One update by a RENEWER_PHASE_TIMES build, each step's own time added
    to `result`: before the record's request, and from nginx's end of the
    package's request on."""
    seen = len(nginx.log())
    game = make_line_rate_game("line-rate", nginx.port, build)
    trace = os.path.join(BENCH, "line-rate.trace")
    env = dict(wine.env(trace=False), WINEDEBUG="+debugstr")
    began = time.time()
    with open(trace, "wb") as err:
        proc = subprocess.Popen(["wine", "Renewer.exe"], cwd=game, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err)
        proc.wait()
    ended = time.time()
    if proc.returncode != 0:
        raise RuntimeError("Renewer failed with %d in %s" % (proc.returncode, game))
    wait_installed(wine, game)
    (_, record_start, _), (_, package_start, package_s) = logged_requests(nginx, seen, 2)
    times = phase_times(trace)
    result["before"].setdefault("Wine's start", []).append(times["start"] - began)
    result["before"].setdefault("to the record's request", []).append(record_start - times["start"])
    last = package_start + package_s  # nginx has sent the last byte
    for step in sorted((s for s in AFTER_STEPS if s in times), key=lambda s: times[s]):
        result["steps"].setdefault(step, []).append(times[step] - last)
        last = times[step]
    result["steps"].setdefault("exit", []).append(ended - last)
    result["steps"].setdefault("last byte to exit", []).append(ended - (package_start + package_s))
    result["times whole"].append(ended - began)


def bench_line_rate(wine, hashed, rate_mib, package_mib, builds):
    """curl's transfers, and for each (shipped build, times build or "") of
    `builds` its runs, all in the same interleaved pairs."""
    www = make_line_rate_www("www-line-hashed" if hashed else "www-line", package_mib << 20, hashed)
    curl_t = []
    results = [{"transfer": [], "whole": [], "phases": {}, "before": {}, "steps": {}, "times whole": []}
               for _ in builds]
    with Nginx(os.path.join(BENCH, "nginx-line"), www, locations="limit_rate %dm;" % rate_mib) as nginx:
        for _ in range(PAIRS):
            seen = len(nginx.log())
            run_curl(nginx.port, os.path.join(BENCH, "curl.out"))
            curl_t.append(logged_requests(nginx, seen, 1)[0][2])
            for (build, times_build), result in zip(builds, results):
                run_line_rate_renewer(wine, nginx, build, result)
                if times_build:
                    run_line_rate_times(wine, nginx, times_build, result)
    return curl_t, results


def print_line_rate(rate_mib, package_mib, builds, measured):
    med = statistics.median
    runs = lambda values: " ".join("%.2f" % t for t in values)  # noqa: E731
    print("%d MiB package (an executable front and its payload) from nginx at limit_rate %dm on 127.0.0.1,"
          " the real Installer, %d interleaved runs each, medians:" % (package_mib, rate_mib, PAIRS))
    for title, (curl_t, results) in measured:
        print("  %s:" % title)
        print("    curl transfer              %.3f s (runs: %s)" % (med(curl_t), runs(curl_t)))
        for (build, times_build), result in zip(builds, results):
            print("    build %s%s:" % (build, " (times: %s)" % times_build if times_build else ""))
            print("      Renewer transfer         %.3f s (runs: %s)" % (med(result["transfer"]), runs(result["transfer"])))
            for name in PHASES:
                print("      phase %-18s %.3f s" % (name, med(result["phases"][name])))
            whole = result["whole"]
            print("      whole run                %.3f s = %.3f x curl's transfer (runs: %s)"
                  % (med(whole), med(whole) / med(curl_t), runs(whole)))
            if not result["steps"]:
                continue
            print("      the times build (whole run %.3f s), each step's own time; before the record:"
                  % med(result["times whole"]))
            for step, seconds in result["before"].items():
                print("        %-24s %.3f s (range %.3f to %.3f)" % (step, med(seconds), min(seconds), max(seconds)))
            print("      after the last byte (nginx's end of the package's request):")
            for step in AFTER_STEPS + ("exit", "last byte to exit"):
                if step in result["steps"]:
                    seconds = result["steps"][step]
                    print("        %-24s %.3f s (range %.3f to %.3f)" % (step, med(seconds), min(seconds), max(seconds)))


def main():
    global BUILD, PAIRS, TIMES_BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=BUILD)
    parser.add_argument("--pairs", type=int)
    parser.add_argument("--current-only", action="store_true")
    parser.add_argument("--line-rate", action="store_true")
    parser.add_argument("--rate", type=int, default=40, help="MiB/s, with --line-rate")
    parser.add_argument("--package-mib", type=int, default=128, help="with --line-rate")
    parser.add_argument("--times-build", default=TIMES_BUILD,
                        help="a build made with RENEWER_PHASE_TIMES; empty: no step times")
    parser.add_argument("--against", help="with --line-rate: SHIP[,TIMES], an earlier build (and its"
                        " RENEWER_PHASE_TIMES build) measured first in each of the same pairs")
    args = parser.parse_args()
    BUILD = os.path.abspath(args.build)
    PAIRS = args.pairs or (5 if args.line_rate else PAIRS)
    TIMES_BUILD = os.path.abspath(args.times_build) if args.times_build else ""
    os.makedirs(BENCH, exist_ok=True)
    wine = WineEnv(os.path.join(BENCH, "wine"))
    wine.setup()
    if args.line_rate:
        builds = [(BUILD, TIMES_BUILD)]
        if args.against:
            ship, _, times_build = args.against.partition(",")
            builds.insert(0, (os.path.abspath(ship), os.path.abspath(times_build) if times_build else ""))
        try:
            measured = [(title, bench_line_rate(wine, hashed, args.rate, args.package_mib, builds))
                        for title, hashed in (("record names no hash", False), ("record names size and SHA-256", True))]
        finally:
            wine.teardown()
        print_machine()
        print_line_rate(args.rate, args.package_mib, builds, measured)
        return
    try:
        if not args.current_only:
            plain = bench_nginx(wine, hashed=False)
            hashed = bench_nginx(wine, hashed=True)
            python_curl, python_whole = bench_python(wine)
        via, direct = bench_current_path(wine)
        two_line, https, winsock, winhttp = bench_record_forms(wine)
    finally:
        wine.teardown()

    med = statistics.median
    print_machine()
    if not args.current_only:
        print_downloads(plain, hashed, python_curl, python_whole)
    print("current path, start to launcher start, median of %d:" % PAIRS)
    print("  via Renewer.exe            %.3f s" % med(via))
    print("  launcher directly          %.3f s" % med(direct))
    print("  added by Renewer           %.3f s" % (med(via) - med(direct)))
    print("current path by the record's form, start to launcher start, %d interleaved pairs, medians:" % PAIRS)
    print("  two-line config.dat        %.3f s (fastest %.3f)" % (med(two_line), min(two_line)))
    print("  https record URL           %.3f s (fastest %.3f)" % (med(https), min(https)))
    print("  difference                 %.3f s" % (med(https) - med(two_line)))
    print("one record fetch by the fetch tool, start to end, %d interleaved pairs, medians:" % PAIRS)
    print("  Winsock, plain HTTP/1.0    %.3f s" % med(winsock))
    print("  WinHTTP, https             %.3f s" % med(winhttp))
    print("  one WinHTTP TLS connection %.3f s" % (med(winhttp) - med(winsock)))


def print_machine():
    cpu = open("/proc/cpuinfo").read().split("model name")[1].split("\n")[0].strip(": \t")
    load = open("/proc/loadavg").read().split()[:3]
    print("machine: %s, %d cores, %s, load average %s; build %s" % (os.uname().machine, os.cpu_count(), cpu,
                                                                   " ".join(load), BUILD))


def print_downloads(plain, hashed, python_curl, python_whole):
    med = statistics.median
    print("%d MiB package from nginx on 127.0.0.1, %d interleaved pairs, nginx's $request_time, medians:"
          % (PACKAGE_MIB, PAIRS))
    for title, (curl_t, renewer_t, ratios, phases, peaks) in (("record names no hash", plain),
                                                             ("record names size and SHA-256", hashed)):
        print("  %s:" % title)
        print("    curl transfer            %.3f s" % med(curl_t))
        print("    Renewer transfer         %.3f s" % med(renewer_t))
        print("    ratio per pair           %.2f (range %.2f to %.2f)" % (med(ratios), min(ratios), max(ratios)))
        for name in PHASES:
            print("    phase %-18s %.3f s" % (name, med(phases[name])))
        print("    whole run                %.3f s = %.2f x curl's transfer"
              % (med(phases["whole run"]), med(phases["whole run"]) / med(curl_t)))
        print("    peak resident memory     %.1f MiB (largest of %d runs)" % (max(peaks) / 1024.0, PAIRS))
    print("%d MiB package from Python's http.server, %d interleaved pairs, timed from outside, medians:"
          % (PACKAGE_MIB, PAIRS))
    print("  curl                       %.3f s" % med(python_curl))
    print("  Renewer's whole run        %.3f s" % med(python_whole))


if __name__ == "__main__":
    main()
