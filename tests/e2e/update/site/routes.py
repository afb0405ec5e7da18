"""Fake-site routes for the update tests: the update endpoint's answer, scriptable with a delay.

    POST /__update/latest   JSON {status, headers, body | body_base64, delay}: how the site
                            answers GET /downloads/app/latest.json from now on; `delay` (seconds)
                            holds the answer back, as a slow update server would.
    POST /__update/file     JSON {path, file}: GET <path> answers 200 with the bytes of the file
                            `file` on disk, read at each request (a package too large to send
                            through /__routes)

Without a POST the site's default answer (204, no update) stands.
"""

import base64
import json
import threading
import time

_lock = threading.Lock()
_latest = None  # (delay, status, headers, body)
_files = {}  # path -> file on disk


def handle(request):
    global _latest
    if request.path == "/__update/latest" and request.method == "POST":
        spec = request.json()
        if "body_base64" in spec:
            body = base64.b64decode(spec["body_base64"])
        else:
            body = spec.get("body", "").encode("utf-8")
        with _lock:
            _latest = (float(spec.get("delay", 0)), int(spec.get("status", 200)),
                       spec.get("headers", {}), body)
        return 204, {}, b""
    if request.path == "/__update/file" and request.method == "POST":
        spec = request.json()
        with _lock:
            _files[spec["path"]] = spec["file"]
        return 204, {}, b""
    with _lock:
        served = _files.get(request.path)
    if served is not None and request.method == "GET":
        with open(served, "rb") as source:
            return 200, {"Content-Type": "application/octet-stream"}, source.read()
    if request.path == "/downloads/app/latest.json" and request.method == "GET":
        with _lock:
            answer = _latest
        if answer is None:
            return None
        delay, status, headers, body = answer
        if delay > 0:
            time.sleep(delay)
        return status, headers, body
    return None
