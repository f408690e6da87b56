#!/usr/bin/env python3
# Serves a folder over HTTPS on 127.0.0.1 for the download tests.
# Usage: https_test_server.py <folder> <cert.pem> <key.pem> <request log> [rules.json]
# Prints the chosen port on its first output line. A path ending in "/" is
# answered with that folder's "index.html" (the list answer); the query is ignored.
# Every request is one line of the log: the path for GET, and
# "POST <path> <content type> <body>" for POST.
# The rules file, read at every request, maps a path (without query) to
# {"status": int, "delay": seconds, "body": text}: the answer waits `delay`
# seconds, and a status or body replaces what the folder would give.
import functools
import http.server
import json
import os
import ssl
import sys
import time

folder, cert, key, log_path = sys.argv[1:5]
rules_path = sys.argv[5] if len(sys.argv) > 5 else ""


def rule_for(path):
    if not rules_path or not os.path.exists(rules_path):
        return None
    with open(rules_path, encoding="utf-8") as f:
        rules = json.load(f)
    return rules.get(path.split("?", 1)[0])


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def log_line(self, line):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def answer_by_rule(self, rule, default_status=200):
        if rule.get("delay"):
            time.sleep(float(rule["delay"]))
        if "status" not in rule and "body" not in rule:
            return False
        body = rule.get("body", "").encode("utf-8")
        self.send_response(int(rule.get("status", default_status)))
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        return True

    def do_GET(self):
        self.log_line(self.path)
        rule = rule_for(self.path)
        if rule and self.answer_by_rule(rule):
            return
        super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        self.log_line("POST %s %s %s" % (self.path, self.headers.get("Content-Type", ""), body))
        rule = rule_for(self.path) or {"status": 404, "body": ""}
        self.answer_by_rule(rule)


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
