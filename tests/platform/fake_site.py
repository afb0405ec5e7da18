#!/usr/bin/python3
"""A local stand-in for the maker's site (https://tarnwell.io/) for end-to-end tests.

Serves HTTPS with a certificate from the test CA. Every request is logged; the page at / posts
what it sees (address, title, user agent, the page objects) back to /__report.

Built-in routes:
  GET  /                              the reporting page
  POST /__report                      stores the JSON body the page sent
  GET  /__reports                     every stored report, as a JSON list
  GET  /__requests                    every request seen so far, as a JSON list
  POST /__routes                      sets a route at run time (JSON: path, status, headers, body
                                      or body_base64, method, delay: seconds before answering)
  GET  /downloads/app/latest.json     204 (no update) unless a route replaces it

Extension point (--site-dir DIR):
  DIR/routes.py      optional; `def handle(request)` returns None (not mine) or a tuple
                     (status, headers dict, body bytes|str). `request` has method, path, query,
                     headers, body.
  DIR/<any file>     served as a static file at /<relative path> (GET), before the defaults.

The request log and the reports also go to JSON-lines files (--request-log, --report-log) so a
test can read them without speaking HTTPS.
"""

import argparse
import base64
import importlib.util
import json
import mimetypes
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPORT_PAGE = """<!doctype html>
<html>
<head>
<meta charset="utf-8">
<title>Tarnwell</title>
<style>
  body { font-family: sans-serif; background: #1d3b53; color: #fff; margin: 0; }
  main { padding: 48px; }
  h1 { font-size: 40px; margin: 0 0 16px; }
  pre { background: rgba(0,0,0,.25); padding: 12px; white-space: pre-wrap; }
</style>
</head>
<body>
<main>
<h1>Tarnwell (local test site)</h1>
<p>This page stands in for https://tarnwell.io/ in tests.</p>
<pre id="seen"></pre>
</main>
<script>
(function () {
  function seen() {
    return {
      href: location.href,
      title: document.title,
      userAgent: navigator.userAgent,
      tarnwell: typeof window.__TARNWELL__,
      internals: typeof window.__TARNWELL_INTERNALS__,
      isTarnwell: typeof window.isTarnwell === 'undefined' ? null : window.isTarnwell,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      devicePixelRatio: window.devicePixelRatio
    };
  }
  function report(stage) {
    var data = seen();
    data.stage = stage;
    document.getElementById('seen').textContent = JSON.stringify(data, null, 2);
    fetch('/__report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(data)
    }).catch(function () {});
  }
  report('script');
  window.addEventListener('load', function () { report('load'); });
})();
</script>
</body>
</html>
"""


class Request:
    def __init__(self, method, path, query, headers, body):
        self.method = method
        self.path = path
        self.query = query
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8") or "null")


class SiteState:
    def __init__(self, site_dir, request_log, report_log):
        self.lock = threading.Lock()
        self.requests = []
        self.reports = []
        self.routes = {}  # (method, path) -> (status, headers, body)
        self.site_dir = os.path.abspath(site_dir) if site_dir else None
        self.request_log = request_log
        self.report_log = report_log
        self.custom_handler = None
        if self.site_dir:
            routes_py = os.path.join(self.site_dir, "routes.py")
            if os.path.exists(routes_py):
                spec = importlib.util.spec_from_file_location("site_routes", routes_py)
                module = importlib.util.module_from_spec(spec)
                spec.loader.exec_module(module)
                self.custom_handler = getattr(module, "handle", None)

    def _append(self, path, record):
        if path:
            with open(path, "a", encoding="utf-8") as out:
                out.write(json.dumps(record) + "\n")

    def log_request(self, record):
        with self.lock:
            self.requests.append(record)
            self._append(self.request_log, record)

    def add_report(self, record):
        with self.lock:
            self.reports.append(record)
            self._append(self.report_log, record)


def encode_body(body):
    if body is None:
        return b""
    if isinstance(body, str):
        return body.encode("utf-8")
    return bytes(body)


class Handler(BaseHTTPRequestHandler):
    server_version = "TarnwellFakeSite/1"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("fake_site: %s\n" % (fmt % args))

    def _handle(self):
        state = self.server.state
        parsed = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        request = Request(self.command, parsed.path, parsed.query, dict(self.headers.items()), body)
        state.log_request({
            "time": time.time(),
            "method": self.command,
            "path": parsed.path,
            "query": parsed.query,
            "host": self.headers.get("Host", ""),
            "headers": dict(self.headers.items()),
            "body": body.decode("utf-8", "replace"),
        })
        if len(body) < length:
            # The client went away while sending (a page that navigates during a keepalive
            # fetch): the request never arrived whole, so nothing answers or records it.
            self.close_connection = True
            return
        status, headers, payload = self._route(state, request)
        payload = encode_body(payload)
        self.send_response(status)
        headers = dict(headers or {})
        headers.setdefault("Cache-Control", "no-store")
        for name, value in headers.items():
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if self.command != "HEAD" and status not in (204, 304):
            self.wfile.write(payload)

    def _route(self, state, request):
        with state.lock:
            fixed = state.routes.get((request.method, request.path)) or state.routes.get(
                ("*", request.path))
        if fixed:
            status, headers, payload, delay = fixed
            if delay:
                time.sleep(delay)
            return status, headers, payload
        if state.custom_handler:
            answer = state.custom_handler(request)
            if answer is not None:
                return answer
        if request.method in ("GET", "HEAD") and state.site_dir:
            static = self._static(state.site_dir, request.path)
            if static:
                return static
        return self._default(state, request)

    @staticmethod
    def _static(root, path):
        relative = urllib.parse.unquote(path).lstrip("/") or "index.html"
        full = os.path.realpath(os.path.join(root, relative))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None
        if os.path.basename(full) == "routes.py":
            return None
        kind = mimetypes.guess_type(full)[0] or "application/octet-stream"
        with open(full, "rb") as source:
            return 200, {"Content-Type": kind}, source.read()

    def _default(self, state, request):
        path, method = request.path, request.method
        if path == "/" and method in ("GET", "HEAD"):
            return 200, {"Content-Type": "text/html; charset=utf-8"}, REPORT_PAGE
        if path == "/__report" and method == "POST":
            try:
                record = request.json()
            except ValueError:
                return 400, {"Content-Type": "text/plain"}, "bad json"
            state.add_report({"time": time.time(), "report": record})
            return 204, {}, b""
        if path == "/__reports" and method == "GET":
            with state.lock:
                data = json.dumps(state.reports)
            return 200, {"Content-Type": "application/json"}, data
        if path == "/__requests" and method == "GET":
            with state.lock:
                data = json.dumps(state.requests)
            return 200, {"Content-Type": "application/json"}, data
        if path == "/__routes" and method == "POST":
            spec = request.json()
            if "body_base64" in spec:
                payload = base64.b64decode(spec["body_base64"])
            else:
                payload = encode_body(spec.get("body", ""))
            with state.lock:
                state.routes[(spec.get("method", "*"), spec["path"])] = (
                    int(spec.get("status", 200)), spec.get("headers", {}), payload,
                    float(spec.get("delay", 0)))
            return 204, {}, b""
        if path == "/downloads/app/latest.json":
            return 204, {}, b""
        if path == "/favicon.ico":
            return 404, {"Content-Type": "text/plain"}, "not found"
        return 404, {"Content-Type": "text/plain"}, "not found"

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = do_PATCH = _handle


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True, help="PEM certificate (chain) for the site")
    parser.add_argument("--key", required=True, help="PEM private key")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--site-dir", help="extra routes and files (see the module text)")
    parser.add_argument("--request-log", help="JSON-lines file of every request")
    parser.add_argument("--report-log", help="JSON-lines file of every page report")
    parser.add_argument("--ready-file", help="written once the server listens")
    args = parser.parse_args()

    state = SiteState(args.site_dir, args.request_log, args.report_log)
    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.state = state
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    context.set_alpn_protocols(["http/1.1"])
    # The handshake runs in the handler thread, so one slow client cannot stall accept().
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    if args.ready_file:
        with open(args.ready_file, "w", encoding="utf-8") as ready:
            ready.write("%s:%d\n" % (args.host, args.port))
    server.serve_forever()


if __name__ == "__main__":
    main()
