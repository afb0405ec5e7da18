#!/usr/bin/env python3
"""A scripted HTTPS update server for the updater's integration tests.

usage: update_server.py CERT KEY ROUTES_JSON LOG_FILE PORT_FILE

CERT and KEY given as "-" serve plain http.

ROUTES_JSON maps a request path (query excluded) to the answer:
  {"status": 200, "headers": [["Name", "value"], ...], "body": "text" | "body_hex": "00ff",
   "chunked": false, "truncate": null}
"chunked" sends the body with chunked transfer coding (so no Content-Length), "truncate" sends only
that many body bytes and drops the connection. "endless" sends the body again and again, chunked,
until the client goes. "zeros": N sends N zero bytes made on the fly instead of the body. "pace":
[bytes, seconds] sends the body that many bytes at a time with that pause in between. A "Content-Length" in "headers" replaces the computed
one. Unknown paths answer 404. Every request is appended to LOG_FILE as one JSON line before it is
answered. Once listening, the port is written to PORT_FILE.
"""
import json
import os
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main() -> None:
    cert, key, routes_path, log_path, port_path = sys.argv[1:6]
    with open(routes_path, encoding="utf-8") as f:
        routes = json.load(f)

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):  # keep the test output clean
            pass

        def do_GET(self):
            path, _, query = self.path.partition("?")
            record = {
                "path": path,
                "query": query,
                "version": self.request_version,
                "headers": [[k, v] for k, v in self.headers.items()],
            }
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
            route = routes.get(path, {"status": 404, "body": "not found"})
            if "body_hex" in route:
                body = bytes.fromhex(route["body_hex"])
            else:
                body = route.get("body", "").encode("utf-8")
            status = route.get("status", 200)
            headers = route.get("headers", [])
            self.send_response_only(status)
            names = {name.lower() for name, _ in headers}
            for name, value in headers:
                self.send_header(name, value)
            chunked = route.get("chunked", False)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            elif route.get("endless"):
                self.send_header("Transfer-Encoding", "chunked")
            elif "zeros" in route and "content-length" not in names:
                self.send_header("Content-Length", str(route["zeros"]))
            elif "content-length" not in names and status not in (204, 304):
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            if route.get("endless"):
                piece = b"%x\r\n%s\r\n" % (len(body), body)
                try:
                    while True:
                        self.wfile.write(piece)
                except OSError:
                    pass
                self.close_connection = True
                return
            if "zeros" in route:
                block = bytes(1 << 20)
                left = route["zeros"]
                try:
                    while left > 0:
                        self.wfile.write(block[:min(left, len(block))])
                        left -= min(left, len(block))
                except OSError:
                    pass
                self.close_connection = True
                return
            if "pace" in route:
                step, pause = route["pace"]
                try:
                    for i in range(0, len(body), step):
                        self.wfile.write(body[i:i + step])
                        self.wfile.flush()
                        time.sleep(pause)
                except OSError:
                    pass
                self.close_connection = True
                return
            truncate = route.get("truncate")
            if truncate is not None:
                self.wfile.write(body[:truncate])
                self.wfile.flush()
                self.close_connection = True
                return
            if status in (204, 304):
                return
            if chunked:
                for i in range(0, len(body), 7):
                    piece = body[i:i + 7]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.wfile.write(body)
            self.close_connection = True

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if cert != "-":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = port_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, port_path)
    server.serve_forever()


if __name__ == "__main__":
    main()
