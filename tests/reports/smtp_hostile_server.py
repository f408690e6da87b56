#!/usr/bin/python3
"""An SMTP server that answers one command with a reply no client should keep.

usage: smtp_hostile_server.py SECURITY COMMAND LINES LENGTH [CERT KEY]
SECURITY: plain, tls (implicit) or starttls (the hostile reply comes through TLS)
COMMAND: EHLO (answered with 250), MAIL (MAIL FROM answered with 550) or RCPT
         (RCPT TO answered with 550); the rest of the dialogue is ordinary (a
         message after DATA is taken), and any AUTH LOGIN is accepted.
         EHLO=HEX, MAIL=HEX or RCPT=HEX: answered with the bytes HEX spells, as
         they are (LINES and LENGTH are not used)
LINES: the reply's number of lines, line i reading "<code>-line <i> " and x up
       to LENGTH; 0: continuation lines without end
LENGTH: each line's length without its line break; 0: one line without end
HOSTILE_PAD in the environment: the byte lines are padded with, in hex (78: x).
HOSTILE_EOL in the environment: what ends each line, in hex (0d0a: CR LF).
HOSTILE_DIALOGUE_EOL in the environment: what ends the server's other lines, in
hex (0d0a: CR LF).
Serves one connection. Sends at most 300 MB of the reply, for at most 20 s.
Prints "PORT n" once listening; then "CLOSED n" when the client closed the
connection after n bytes of the reply, "DONE n" when the whole (or the bounded)
reply of n bytes was sent, "STALLED n" when the client stopped reading.
"""
import os
import socket
import ssl
import sys
import time

security = sys.argv[1]
command, _, verbatim = sys.argv[2].partition("=")
command = command.upper()
verbatim = bytes.fromhex(verbatim) if verbatim else None
pad = bytes.fromhex(os.environ.get("HOSTILE_PAD", "78"))
eol = bytes.fromhex(os.environ.get("HOSTILE_EOL", "0d0a"))
dialogue_eol = bytes.fromhex(os.environ.get("HOSTILE_DIALOGUE_EOL", "0d0a"))
lines, length = int(sys.argv[3]), int(sys.argv[4])
cert = sys.argv[5] if len(sys.argv) > 5 else None
key = sys.argv[6] if len(sys.argv) > 6 else None
MAX_BYTES = 300 * 1024 * 1024
MAX_SECONDS = 20
CHUNK = 64 * 1024

context = None
if cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)


def reply_chunks(code):
    head = b"%d-" % code
    if length == 0:
        yield head
        while True:
            yield pad * CHUNK
    if lines == 0:
        line = (head + b"line ").ljust(length, pad) + eol
        batch = line * max(1, CHUNK // len(line))
        while True:
            yield batch
    batch = []
    for i in range(1, lines + 1):
        sep = b" " if i == lines else b"-"
        batch.append((b"%d%sline %d " % (code, sep, i)).ljust(length, pad) + eol)
        if len(batch) * length >= CHUNK or i == lines:
            yield b"".join(batch)
            batch = []


def send_reply(conn, code):
    """True when the reply was sent whole."""
    if verbatim is not None:
        conn.sendall(verbatim)
        print("DONE %d" % len(verbatim), flush=True)
        return True
    sent = 0
    started = time.monotonic()
    conn.settimeout(5)
    try:
        for chunk in reply_chunks(code):
            if sent >= MAX_BYTES or time.monotonic() - started > MAX_SECONDS:
                print("DONE %d" % sent, flush=True)
                return False
            conn.sendall(chunk)
            sent += len(chunk)
    except socket.timeout:
        print("STALLED %d" % sent, flush=True)
        return False
    except OSError:
        print("CLOSED %d" % sent, flush=True)
        return False
    finally:
        conn.settimeout(30)
    print("DONE %d" % sent, flush=True)
    return True


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print("PORT %d" % listener.getsockname()[1], flush=True)
listener.settimeout(60)
conn, _ = listener.accept()
conn.settimeout(30)
pending = b""


def read_line():
    global pending
    while b"\n" not in pending:
        data = conn.recv(4096)
        if not data:
            raise EOFError
        pending += data
    line, _, pending = pending.partition(b"\n")
    return line.rstrip(b"\r").decode("utf-8", "replace")


def say(*lines):
    conn.sendall(b"".join(line + dialogue_eol for line in lines))


try:
    if security == "tls":
        conn = context.wrap_socket(conn, server_side=True)
    say(b"220 hostile ESMTP")
    encrypted = security != "starttls"
    while True:
        verb = read_line().split(" ")[0].upper()
        if verb == "EHLO" and not encrypted:
            say(b"250-hostile", b"250 STARTTLS")
        elif verb == "EHLO" and command == "EHLO":
            if not send_reply(conn, 250):
                break
        elif verb == "EHLO":
            say(b"250-hostile", b"250 AUTH LOGIN")
        elif verb == "STARTTLS":
            say(b"220 go ahead")
            conn = context.wrap_socket(conn, server_side=True)
            pending = b""
            encrypted = True
        elif verb == "AUTH":
            say(b"334 VXNlcm5hbWU6")
            read_line()
            say(b"334 UGFzc3dvcmQ6")
            read_line()
            say(b"235 welcome")
        elif verb in ("MAIL", "RCPT") and command == verb:
            if not send_reply(conn, 550):
                break
        elif verb == "DATA":
            say(b"354 go ahead")
            while read_line() != ".":
                pass
            say(b"250 queued")
        elif verb == "QUIT":
            say(b"221 bye")
            break
        else:
            say(b"250 ok")
except (EOFError, OSError):
    pass
conn.close()
