"""What the kernel knows of the test's TCP connections, read from
/proc/net/tcp and /proc/net/tcp6: how much a peer has not read yet, how full
a listener's queue is, which connections are still being set up. Loopback
ends of one connection both show there, the Windows program's included (a
Wine socket is a Linux socket), so a case can wait for an event instead of
sleeping and hoping.

A line of those files (after the header) reads, among more fields:
    sl local_address rem_address st tx_queue:rx_queue ...
the addresses as HEXIP:HEXPORT, the state in hex (01 established, 02 SYN
sent, 06 time-wait, 0A listen). For an established socket tx_queue counts
the bytes sent but not acknowledged and rx_queue the bytes received but not
read by the program; for a listener rx_queue is the accept queue's length
and tx_queue its backlog.
"""
from harness import TimedOut, wait_until

ESTABLISHED = 0x01
SYN_SENT = 0x02
TIME_WAIT = 0x06
LISTEN = 0x0A


def sockets():
    """(local port, remote port, state, tx_queue, rx_queue) of every TCP
    socket of this network namespace."""
    out = []
    for name in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(name) as f:
                lines = f.read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            if len(fields) < 5:
                continue
            local_port = int(fields[1].rsplit(":", 1)[1], 16)
            remote_port = int(fields[2].rsplit(":", 1)[1], 16)
            tx, rx = (int(n, 16) for n in fields[4].split(":"))
            out.append((local_port, remote_port, int(fields[3], 16), tx, rx))
    return out


def wait_until_read(conn, timeout=30.0):
    """Waits until the peer of `conn` (a server's accepted socket on
    loopback) has read every byte sent to it, or has gone. A reset sent
    earlier would make the peer's kernel throw away what it had not read, and
    the program would see a different cut than the case scripts. Returns
    whether that point was reached within `timeout` seconds."""
    own_port, peer_port = conn.getsockname()[1], conn.getpeername()[1]

    def all_read():
        table = sockets()
        mine = [s for s in table if (s[0], s[1]) == (own_port, peer_port) and s[2] != TIME_WAIT]
        peer = [s for s in table if (s[0], s[1]) == (peer_port, own_port) and s[2] != TIME_WAIT]
        return all(s[3] == 0 for s in mine) and all(s[4] == 0 for s in peer)
    # Called from a server's thread, where a failure would reach no case:
    # past the bound the reset goes out all the same, and the case sees it.
    try:
        return wait_until(all_read, timeout, "the peer to read every byte", interval=0.02)
    except TimedOut:
        return False


def listener_queue(port):
    """(connections waiting to be accepted, backlog) of the listener on
    `port`, or None when nothing listens there."""
    for local_port, _, state, tx, rx in sockets():
        if local_port == port and state == LISTEN:
            return rx, tx
    return None


def connecting_ports(port):
    """The local ports of the sockets still setting up a connection to
    `port` (their SYN unanswered)."""
    return {local for local, remote, state, _, _ in sockets() if remote == port and state == SYN_SENT}
