#!/usr/bin/env python3
"""A TCP relay in front of a MariaDB server on 127.0.0.1, for the vehicle
database tests.

    mariadb_relay.py <server port> <mode> <log folder>

Prints its port once it listens. Every connection it accepts adds a line to
<log folder>/connections.log; every byte a client sends is appended to
<log folder>/client.bin before it goes on to the server.

Modes: "pass" relays both ways unchanged; "strip" clears the TLS capability in
the server's greeting, as a relay that wants to read the login would.
"""

import os
import socket
import sys
import threading

CLIENT_SSL = 0x0800

server_port = int(sys.argv[1])
mode = sys.argv[2]
log_folder = sys.argv[3]
lock = threading.Lock()


def append(name, data):
    with lock:
        with open(os.path.join(log_folder, name), "ab") as log:
            log.write(data)


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def strip_greeting(server, client):
    header = read_exactly(server, 4)
    if header is None:
        return False
    payload = bytearray(read_exactly(server, int.from_bytes(header[:3], "little")) or b"")
    # protocol version, server version (NUL-terminated), connection id (4),
    # scramble (8), filler (1), then the lower two capability bytes.
    if payload and payload[0] == 10:
        at = payload.index(0, 1) + 1 + 4 + 8 + 1
        caps = int.from_bytes(payload[at:at + 2], "little") & ~CLIENT_SSL
        payload[at:at + 2] = caps.to_bytes(2, "little")
    client.sendall(header + bytes(payload))
    return True


def pump(source, target, record):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if record:
                append("client.bin", data)
            target.sendall(data)
    except OSError:
        pass
    for sock in (source, target):
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client):
    append("connections.log", b"connection\n")
    try:
        server = socket.create_connection(("127.0.0.1", server_port))
    except OSError:
        client.close()
        return
    if mode == "strip" and not strip_greeting(server, client):
        client.close()
        server.close()
        return
    threading.Thread(target=pump, args=(server, client, False), daemon=True).start()
    pump(client, server, True)


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
