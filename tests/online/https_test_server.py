#!/usr/bin/env python3
# Serves a folder over HTTPS on 127.0.0.1 for the download tests.
# Usage: https_test_server.py <folder> <cert.pem> <key.pem> <request log>
# Prints the chosen port on its first output line. A path ending in "/" is
# answered with that folder's "index.html" (the list answer); the query is ignored.
import functools
import http.server
import ssl
import sys

folder, cert, key, log_path = sys.argv[1:5]


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
