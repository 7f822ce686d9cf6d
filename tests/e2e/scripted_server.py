"""An HTTP server on 127.0.0.1 (or ::1) whose replies each case scripts byte for byte;
HTTPS with `tls` = (certificate, key) files (tls_certs.py's).

A route maps a request path to a list of steps, run in order on the
connection after the request head has arrived, or to `Replies([...])`, one
list of steps for each request to that path in turn (the last one repeats),
or to a function of the request's bytes that gives the steps (a generator
will do: each step is made as its turn comes):
    ("send", bytes)    write these bytes
    ("sleep", seconds)
    ("wait", function) until it returns true (asked every 0.05 s, for at most 60 s)
    ("reset",)         end with a TCP reset (RST) instead of a close, once the
                       client has read every byte sent (a reset throws away
                       what the client's kernel still holds)
    ("hang", seconds)  keep the connection open without sending, then close
    ("refuse", seconds) stop listening for that long: connections are refused;
                       in place of seconds, a function: until it returns true
                       (asked every 0.05 s, for at most 60 s)
The connection is closed after the last step. Unknown paths get a 404.
Every request's bytes are recorded, in arrival order, and when its head had
arrived (time.monotonic(), in `request_times`). A wait that runs out of time
fails the case as the server closes (the script goes on meanwhile).
"""
import errno
import socket
import ssl
import struct
import threading
import time

from harness import SkipCase, TimedOut, wait_until
from tcp_table import wait_until_read


def ok(body, content_length=True, status=b"200 OK", extra=b""):
    head = b"HTTP/1.1 " + status + b"\r\nContent-Type: application/octet-stream\r\n" + extra
    if content_length:
        head += b"Content-Length: %d\r\n" % len(body)
    return [("send", head + b"\r\n" + body)]


NOT_FOUND = [("send", b"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")]


def listening_socket(port=0, host="127.0.0.1"):
    """A socket listening on `host`:`port` (0: any free port; an IPv6 host
    such as ::1 listens on IPv6 only) whose accept gives up every 0.2 s, so
    an accept loop can see that it must stop. A machine without IPv6 skips
    the case that asks for an IPv6 host."""
    try:
        sock = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if ":" in host:
            sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        sock.bind((host, port))
    except OSError as e:
        if ":" in host and e.errno in (errno.EAFNOSUPPORT, errno.EADDRNOTAVAIL):
            raise SkipCase("no IPv6 here: cannot listen on %s (%s)" % (host, e.strerror))
        raise
    sock.listen(8)
    sock.settimeout(0.2)
    return sock


class Replies(list):
    """The replies to successive requests for one path."""


class ScriptedServer:
    def __init__(self, routes=None, default=None, port=0, host="127.0.0.1", tls=None):
        self.routes = dict(routes or {})
        self._tls = None
        if tls is not None:
            self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self._tls.load_cert_chain(*tls)
        self.default = default  # steps for every path, before routes are looked at
        self.requests = []
        self.request_times = []
        self._served = {}  # path -> requests answered so far
        self._timed_out = []  # the scripted waits that ran out of time, for the case
        self.host = host
        self._sock = listening_socket(port, host)
        self.port = self._sock.getsockname()[1]
        self._listening = threading.Event()
        self._listening.set()
        self._stop = threading.Event()
        self._threads = []
        self._acceptor = threading.Thread(target=self._accept_loop, daemon=True)

    def __enter__(self):
        self._acceptor.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._acceptor.join(5)
        for t in self._threads:
            t.join(5)
        self._listening.wait(5)
        self._sock.close()
        if self._timed_out and exc[0] is None:
            raise AssertionError("the scripted server " + "; ".join(self._timed_out))

    def _scripted_wait(self, condition, what):
        """A script's wait, in a server thread, where a failure would reach
        no case: a time-out is kept for __exit__, and the script goes on."""
        try:
            wait_until(condition, 60, what, interval=0.05)
        except TimedOut as e:
            self._timed_out.append(str(e))

    def requests_for(self, path):
        return [r for r in self.requests if r.split(b" ")[1:2] == [path.encode()]]

    @property
    def paths(self):
        return [r.split(b" ")[1].decode("latin-1") if r.count(b" ") >= 2 else None for r in self.requests]

    def _refuse_for(self, seconds):
        """Closes the listening socket and opens it again on the same port
        after `seconds`, or once `seconds()` is true."""
        self._listening.clear()
        # shutdown first: a close alone leaves the socket listening until the
        # accept blocked on it in the other thread returns, and connections
        # arriving meanwhile are accepted, then reset, instead of refused.
        try:
            self._sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._sock.close()

        def reopen():
            if callable(seconds):
                self._scripted_wait(seconds, "the moment to listen again on port %d" % self.port)
            else:
                time.sleep(seconds)
            self._sock = listening_socket(self.port, self.host)
            self._listening.set()
        threading.Thread(target=reopen, daemon=True).start()

    def _accept_loop(self):
        while not self._stop.is_set():
            if not self._listening.wait(0.2):
                continue
            try:
                conn, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                if self._listening.is_set() and not self._stop.is_set():
                    return
                continue
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            self._threads.append(t)
            t.start()

    def _read_request(self, conn):
        data = b""
        conn.settimeout(10)
        try:
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        return data

    def _serve(self, conn):
        if self._tls is not None:
            try:
                conn.settimeout(10)
                conn = self._tls.wrap_socket(conn, server_side=True)
            except OSError:  # ssl.SSLError among them: a handshake that failed serves nothing
                conn.close()
                return
        with conn:
            request = self._read_request(conn)
            self.request_times.append(time.monotonic())
            self.requests.append(request)
            parts = request.split(b" ")
            path = parts[1].decode("latin-1") if len(parts) >= 3 else ""
            steps = self.default if self.default is not None else self.routes.get(path, NOT_FOUND)
            if isinstance(steps, Replies):
                turn = self._served.get(path, 0)
                self._served[path] = turn + 1
                steps = steps[min(turn, len(steps) - 1)]
            if callable(steps):
                steps = steps(request)
            try:
                for step in steps:
                    if step[0] == "send":
                        conn.sendall(step[1])
                    elif step[0] == "sleep":
                        time.sleep(step[1])
                    elif step[0] == "wait":
                        self._scripted_wait(step[1], "the moment to go on answering " + path)
                    elif step[0] == "hang":
                        self._stop.wait(step[1])
                    elif step[0] == "refuse":
                        self._refuse_for(step[1])
                    elif step[0] == "reset":
                        wait_until_read(conn)
                        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        return
                conn.shutdown(socket.SHUT_WR)
                # Let the client read to the end before the socket goes away.
                conn.settimeout(5)
                while conn.recv(65536):
                    pass
            except OSError:
                pass
