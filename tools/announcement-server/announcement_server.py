#!/usr/bin/env python3
"""A stand-in for the maker's announcement server, for tests and for trying the
plug-in by hand. It answers the two requests the plug-in sends:

    GET  /api/announcements?plugin=...&license_type=...&device_fingerprint=...
    POST /api/analytics/announcement?announcement_id=...&action=...&...

over HTTP, or HTTPS with --tls-cert/--tls-key, on a loopback address only.

What it answers is read from a behaviour file (JSON) at every request, so a
test can change it between requests without restarting the server:

    {
      "list":   { ...reply... },     # GET /api/announcements (and its redirect hops)
      "report": { ...reply... }      # POST /api/analytics/announcement
    }

A reply may hold:
    "status"        HTTP status of the reply (default 200)
    "body"          the reply text, or
    "body_file"     a file holding it (relative to the behaviour file)
    "content_type"  default "application/json"
    "delay"         seconds to wait before answering
    "drop"          true: close the connection without answering
    "trickle"       {"interval": s, "chunk": n}: send the body n bytes every s seconds
    "large_bytes"   n: answer with a valid JSON list padded to n bytes
    "no_length"     true: send no Content-Length, end the body by closing
    "redirects"     n: answer with n redirects (302) in a row before the reply
    "redirect_to"   an address: answer with one redirect (302) there instead
                    (a request under /hop/ gets the reply)

Without a behaviour file the list reply is --announcements (a JSON file) or an
empty list, and reports get "{}".

Every request is appended to the record file (--record) as one JSON line:
{"method", "path", "query", "body_length", "time"}; the same line goes to
standard output.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

LIST_PATH = "/api/announcements"
REPORT_PATH = "/api/analytics/announcement"
HOP_PREFIX = "/hop/"


class Settings:
    behaviour_file = None
    announcements_file = None
    record_file = None
    record_lock = threading.Lock()


def read_behaviour():
    if Settings.behaviour_file and os.path.exists(Settings.behaviour_file):
        with open(Settings.behaviour_file, encoding="utf-8") as f:
            return json.load(f)
    behaviour = {"report": {"body": "{}"}}
    if Settings.announcements_file:
        behaviour["list"] = {"body_file": os.path.abspath(Settings.announcements_file)}
    else:
        behaviour["list"] = {"body": '{"announcements": []}'}
    return behaviour


def reply_body(reply):
    if "large_bytes" in reply:
        head = b'{"announcements": [{"id": "large", "title": "large"}], "padding": "'
        tail = b'"}'
        size = max(int(reply["large_bytes"]), len(head) + len(tail))
        return head + b"x" * (size - len(head) - len(tail)) + tail
    if "body_file" in reply:
        path = reply["body_file"]
        if not os.path.isabs(path) and Settings.behaviour_file:
            path = os.path.join(os.path.dirname(os.path.abspath(Settings.behaviour_file)), path)
        with open(path, "rb") as f:
            return f.read()
    return reply.get("body", "").encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "announcement-stand-in"

    def log_message(self, format, *args):
        pass  # the record file is the log

    def record(self, body_length):
        parts = urllib.parse.urlsplit(self.path)
        line = json.dumps({
            "method": self.command,
            "path": parts.path,
            "query": parts.query,
            "body_length": body_length,
            "time": round(time.time(), 3),
        })
        with Settings.record_lock:
            if Settings.record_file:
                with open(Settings.record_file, "a", encoding="utf-8") as f:
                    f.write(line + "\n")
            print(line, flush=True)

    def read_request_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def handle_request(self):
        body = self.read_request_body()
        self.record(len(body))

        path = urllib.parse.urlsplit(self.path).path
        try:
            behaviour = read_behaviour()
        except (OSError, ValueError) as error:
            self.send_bytes(500, "text/plain", f"bad behaviour file: {error}\n".encode("utf-8"))
            return

        if path == LIST_PATH or path.startswith(HOP_PREFIX):
            self.answer(behaviour.get("list", {}), path)
        elif path == REPORT_PATH:
            self.answer(behaviour.get("report", {"body": "{}"}), path)
        else:
            self.send_bytes(404, "text/plain", b"not found\n")

    def answer(self, reply, path):
        if reply.get("delay"):
            time.sleep(float(reply["delay"]))

        if reply.get("drop"):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return

        if "redirect_to" in reply and not path.startswith(HOP_PREFIX):
            self.send_response(302)
            self.send_header("Location", reply["redirect_to"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        redirects = int(reply.get("redirects", 0))
        hop = int(path[len(HOP_PREFIX):].split("/")[0]) if path.startswith(HOP_PREFIX) else 0
        if hop < redirects:
            self.send_response(302)
            query = urllib.parse.urlsplit(self.path).query
            self.send_header("Location", f"{HOP_PREFIX}{hop + 1}{LIST_PATH}" + (f"?{query}" if query else ""))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        status = int(reply.get("status", 200))
        content_type = reply.get("content_type", "application/json")
        body = reply_body(reply)

        if "trickle" in reply:
            self.send_trickle(status, content_type, body, reply["trickle"])
        else:
            self.send_bytes(status, content_type, body, with_length=not reply.get("no_length"))

    def send_bytes(self, status, content_type, body, with_length=True):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if with_length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(body)
            self.wfile.flush()
        except OSError:
            self.close_connection = True

    def send_trickle(self, status, content_type, body, trickle):
        interval = float(trickle.get("interval", 0.5))
        chunk = max(1, int(trickle.get("chunk", 1)))
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.flush()
            for start in range(0, len(body), chunk):
                time.sleep(interval)
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
        except OSError:
            pass  # the client gave up
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1", choices=["127.0.0.1", "::1", "localhost"])
    parser.add_argument("--port", type=int, default=8765, help="0 picks a free port")
    parser.add_argument("--port-file", help="write the port here once listening")
    parser.add_argument("--behaviour", help="JSON file read at every request (see above)")
    parser.add_argument("--announcements", help="JSON list reply when there is no behaviour file")
    parser.add_argument("--record", help="append one JSON line per request here")
    parser.add_argument("--tls-cert", help="PEM certificate: serve HTTPS")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    args = parser.parse_args()

    Settings.behaviour_file = args.behaviour
    Settings.announcements_file = args.announcements
    Settings.record_file = args.record

    Server.address_family = socket.AF_INET6 if args.host == "::1" else socket.AF_INET
    server = Server((args.host, args.port), Handler)

    scheme = "http"
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"

    port = server.server_address[1]
    if args.port_file:
        temporary = args.port_file + ".part"
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(f"{port}\n")
        os.replace(temporary, args.port_file)

    host = f"[{args.host}]" if ":" in args.host else args.host
    print(f"listening on {scheme}://{host}:{port}", file=sys.stderr, flush=True)

    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
