#!/usr/bin/python3
"""Local SMTP server for the mail tests.

usage: smtp_test_server.py MODE OUTDIR [CERT KEY]
MODE: plain, tls (implicit), starttls, nostarttls (plain, STARTTLS never offered),
      starttlsinject (starttls; plain text follows the "220" before the handshake)
Accepts one user, "tester" with "secret". Each message is parsed and written as OUTDIR/message-N.json.
Prints "PORT n" once listening.
"""
import asyncio
import email
import email.policy
import hashlib
import json
import os
import socket
import ssl
import sys
import time

mode, outdir = sys.argv[1], sys.argv[2]
cert = sys.argv[3] if len(sys.argv) > 3 else None
key = sys.argv[4] if len(sys.argv) > 4 else None


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

count = [0]
auth_log = os.path.join(outdir, "auth.log")


def authenticator(server, session, envelope, mechanism, auth_data):
    with open(auth_log, "a") as f:
        f.write(mechanism + "\n")
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"tester" and auth_data.password == b"secret"
    # handled=False: aiosmtpd itself answers a refused login with 535.
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        record = {
            "envelope_from": envelope.mail_from,
            "envelope_to": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "html": "",
            "attachments": [],
        }
        for part in msg.walk():
            if part.get_content_type() == "text/html" and part.get_filename() is None:
                record["html"] = part.get_content()
            elif part.get_filename() is not None:
                data = part.get_payload(decode=True)
                record["attachments"].append(
                    {"name": part.get_filename(), "sha256": hashlib.sha256(data).hexdigest()})
        count[0] += 1
        with open(os.path.join(outdir, "message-%d.json" % count[0]), "w") as f:
            json.dump(record, f)
        return "250 OK"


context = None
if cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

class InjectingSMTP(SMTP):
    # What a man in the middle can add: the start of a reply behind the "220", in
    # plain, in the same segment; a client that keeps it reads it as the first line
    # of the EHLO reply that comes through TLS.
    async def push(self, status):
        if status == "220 Ready to start TLS":
            self._writer.write(b"220 Ready to start TLS\r\n250-INJECTED\r\n")
            await self._writer.drain()
            return
        await super().push(status)


class InjectingController(Controller):
    def factory(self):
        return InjectingSMTP(self.handler, **self.SMTP_kwargs)


port = free_port()
kwargs = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_required=True,
              auth_require_tls=False)
if mode == "tls":
    kwargs["ssl_context"] = context
elif mode in ("starttls", "starttlsinject"):
    kwargs["tls_context"] = context
    kwargs["require_starttls"] = True
    kwargs["auth_require_tls"] = True
controller = (InjectingController if mode == "starttlsinject" else Controller)(Handler(), **kwargs)
controller.start()
print("PORT %d" % port, flush=True)
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
