"""Real servers for the cases that need one: nginx (Debian's package) serving
a folder on 127.0.0.1, with real range support, and a proxy in front of it
that cuts connections part-way, as a flaky network does.

nginx logs every request as one line:
    <request line> TAB <Range header> TAB <status> TAB <end, epoch seconds> TAB <seconds taken>
"""
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import threading

from harness import need_program, wait_until
from scripted_server import listening_socket
from tcp_table import wait_until_read

# Debian puts nginx in /usr/sbin, which a user's PATH may lack.
NGINX_PATH = os.environ.get("PATH", "") + os.pathsep + "/usr/sbin"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_listening(port, proc, what, log):
    def listening():
        if proc.poll() is not None:
            raise AssertionError("%s exited at once: %s" % (what, open(log).read() if os.path.exists(log) else ""))
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
            return True
        except OSError:
            return False
    wait_until(listening, 15, "%s to listen on port %d" % (what, port), interval=0.05)


class Nginx:
    """nginx serving `root` on 127.0.0.1:`port`. `tls` = (certificate, key)
    files adds an https server on `tls_port`, for the name localhost; a list
    of such pairs adds one server each, on `tls_ports` in the same order.
    `locations` is nginx text added to every server (redirects, rate limits)."""

    def __init__(self, state_dir, root, tls=None, locations=""):
        self.dir = os.path.join(state_dir, "nginx")
        self.root = root
        self.tls = [tls] if isinstance(tls, tuple) else list(tls or [])
        self.locations = locations
        self.port = free_port()
        self.tls_ports = [free_port() for _ in self.tls]
        self.tls_port = self.tls_ports[0] if self.tls_ports else None
        self.access_log = os.path.join(self.dir, "access.log")
        self.error_log = os.path.join(self.dir, "error.log")

    def _config(self):
        user = "user root;\n" if os.geteuid() == 0 else ""
        tls = ""
        for (cert, key), port in zip(self.tls, self.tls_ports):
            tls += """
    server {
        listen 127.0.0.1:%d ssl;
        server_name localhost;
        ssl_certificate %s;
        ssl_certificate_key %s;
        root %s;
        %s
    }""" % (port, cert, key, self.root, self.locations)
        return """%sdaemon off;
master_process on;
worker_processes 1;
pid %s/nginx.pid;
error_log %s warn;
events { worker_connections 64; }
http {
    log_format renewer "$request\\t$http_range\\t$status\\t$msec\\t$request_time";
    access_log %s renewer;
    types { } default_type application/octet-stream;
    sendfile on;
    client_body_temp_path %s/tmp;
    proxy_temp_path %s/tmp;
    fastcgi_temp_path %s/tmp;
    uwsgi_temp_path %s/tmp;
    scgi_temp_path %s/tmp;
    server {
        listen 127.0.0.1:%d;
        root %s;
        %s
    }%s
}
""" % (user, self.dir, self.error_log, self.access_log, self.dir, self.dir, self.dir, self.dir, self.dir,
       self.port, self.root, self.locations, tls)

    def __enter__(self):
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "tmp"))
        conf = os.path.join(self.dir, "nginx.conf")
        with open(conf, "w") as f:
            f.write(self._config())
        nginx = need_program("nginx", NGINX_PATH)
        self.proc = subprocess.Popen([nginx, "-p", self.dir, "-c", conf], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=open(self.error_log + ".stderr", "wb"))
        wait_listening(self.port, self.proc, "nginx", self.error_log + ".stderr")
        return self

    def __exit__(self, *exc):
        self.proc.send_signal(signal.SIGQUIT)  # finish the requests in flight, then stop
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def log(self):
        """[(request line, Range header or "-", status, end, seconds)] in the order served."""
        if not os.path.exists(self.access_log):
            return []
        with open(self.access_log) as f:
            return [tuple(line.rstrip("\n").split("\t")) for line in f if line.strip()]


class CuttingProxy:
    """Forwards 127.0.0.1:`port` to `target_port`. Connection number i (from
    0) is reset (RST) once `cuts[i]` bytes of the reply's body have gone to
    the client; connections past the list are forwarded whole. `body_sent`
    lists, for each connection, the body bytes the client was sent.

    With `raw`, nothing is read as HTTP (TLS passes through, whole handshake
    included): the cut counts every byte the server sent, and `body_sent`
    counts those."""

    def __init__(self, target_port, cuts, raw=False):
        self.target_port = target_port
        self.cuts = list(cuts)
        self.raw = raw
        self.body_sent = []
        self._sock = listening_socket()
        self.port = self._sock.getsockname()[1]
        self._stop = threading.Event()
        self._threads = []

    def __enter__(self):
        self._acceptor = threading.Thread(target=self._accept_loop, daemon=True)
        self._acceptor.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._acceptor.join(5)
        for t in self._threads:
            t.join(10)
        self._sock.close()

    def _accept_loop(self):
        number = 0
        while not self._stop.is_set():
            try:
                client, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            cut = self.cuts[number] if number < len(self.cuts) else None
            self.body_sent.append(0)
            serve = self._serve_raw if self.raw else self._serve
            t = threading.Thread(target=serve, args=(client, cut, number), daemon=True)
            self._threads.append(t)
            t.start()
            number += 1

    def _serve(self, client, cut, number):
        upstream = socket.create_connection(("127.0.0.1", self.target_port))
        client.settimeout(30)
        upstream.settimeout(30)
        # The request: everything up to its empty line.
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = client.recv(65536)
            if not chunk:
                break
            request += chunk
        upstream.sendall(request)
        head = b""
        body_sent = 0
        try:
            while True:
                chunk = upstream.recv(65536)
                if not chunk:
                    break
                if b"\r\n\r\n" not in head:
                    head += chunk
                    if b"\r\n\r\n" not in head:
                        continue
                    split = head.index(b"\r\n\r\n") + 4
                    client.sendall(head[:split])
                    chunk = head[split:]
                if cut is not None and body_sent + len(chunk) >= cut:
                    client.sendall(chunk[:cut - body_sent])
                    body_sent = cut
                    self.body_sent[number] = body_sent
                    wait_until_read(client)  # a reset throws away what the client has not read
                    client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    client.close()
                    upstream.close()
                    return
                client.sendall(chunk)
                body_sent += len(chunk)
                self.body_sent[number] = body_sent
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        finally:
            upstream.close()
            client.close()

    def _serve_raw(self, client, cut, number):
        upstream = socket.create_connection(("127.0.0.1", self.target_port))
        sent = 0
        try:
            sockets = [client, upstream]
            while True:
                readable, _, _ = select.select(sockets, [], [], 30)
                if not readable:
                    return
                if client in readable:
                    chunk = client.recv(65536)
                    if not chunk:
                        return
                    upstream.sendall(chunk)
                if upstream in readable:
                    chunk = upstream.recv(65536)
                    if not chunk:
                        client.shutdown(socket.SHUT_WR)
                        return
                    if cut is not None and sent + len(chunk) >= cut:
                        client.sendall(chunk[:cut - sent])
                        self.body_sent[number] = cut
                        wait_until_read(client)  # a reset throws away what the client has not read
                        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        return
                    client.sendall(chunk)
                    sent += len(chunk)
                    self.body_sent[number] = sent
        except OSError:
            pass
        finally:
            upstream.close()
            client.close()
