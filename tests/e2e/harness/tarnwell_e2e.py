"""Helpers for end-to-end tests that run inside tests/platform/run_e2e.py.

Typical use (a unittest file run by ctest through `tarnwell_e2e_test`):

    import tarnwell_e2e as e2e

    class StartupTest(e2e.TestCase):
        def test_window(self):
            app = self.start_app()                       # the program under test
            window = e2e.wait_for_window("^Tarnwell$", pid=app.pid)
            self.assertEqual(window.size(), (1280, 832))
            e2e.site.wait_for_report(lambda r: r["stage"] == "load")
            self.screenshot("main-window")

Everything here only reads the environment that run_e2e.py sets; nothing is mocked.
"""

import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import tempfile
import time
import unittest
import urllib.request


class HarnessError(AssertionError):
    pass


def _env(name):
    value = os.environ.get(name)
    if not value:
        raise HarnessError("%s is not set: run this test through tests/platform/run_e2e.py" % name)
    return value


def inside_harness():
    return os.environ.get("TARNWELL_E2E") == "1"


def artifacts_dir():
    path = _env("TARNWELL_E2E_ARTIFACTS")
    os.makedirs(path, exist_ok=True)
    return path


def run_dir():
    return _env("TARNWELL_E2E_RUN_DIR")


def app_binary():
    """The program under test, as CMake passed it (TARNWELL_APP)."""
    return _env("TARNWELL_APP")


def wait_until(predicate, timeout=20.0, interval=0.1, message="condition"):
    """Polls `predicate` until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError("timed out after %.1f s waiting for %s" % (timeout, message))
        time.sleep(interval)


def wait_for_value(read, accept, timeout=30.0, interval=0.2):
    """Reads `read()` until `accept(value)` holds or `timeout` s have passed; returns the last value
    read, for the test to assert on (a timeout then shows what there was instead)."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if accept(value) or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def read_json_lines(path):
    """The JSON objects of a log that another process appends to, one a line. A last line that is
    still being written (no newline yet) is left for the next read: a big entry reaches the file
    in pieces that a reader may see."""
    with open(path, "rb") as source:
        data = source.read()
    complete = data[:data.rfind(b"\n") + 1]
    return [json.loads(line.decode("utf-8")) for line in complete.split(b"\n") if line.strip()]


def _output(command, check=True):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and result.returncode != 0:
        raise HarnessError("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                   result.stderr.strip()))
    return result.stdout


def resolved(value):
    """How a page reports a call whose promise resolved with `value`."""
    return {"settled": "resolved", "value": value}


def rejected(reason):
    """How a page reports a call whose promise was rejected with `reason`."""
    return {"settled": "rejected", "reason": reason}


# ---------------------------------------------------------------------------------------------
# The fake site


class Site:
    """The fake https://tarnwell.io/ of this run: its request log, the page's reports, routes."""

    @property
    def url(self):
        return _env("TARNWELL_E2E_SITE_URL")

    def requests(self):
        """Every request so far: dicts with method, path, query, host, headers, body, time."""
        return read_json_lines(_env("TARNWELL_E2E_SITE_REQUESTS"))

    def reports(self, since=None):
        """Every report the page posted so far (the JSON objects it sent), or those posted at or
        after the time.time() `since`."""
        return [entry["report"] for entry in read_json_lines(_env("TARNWELL_E2E_SITE_REPORTS"))
                if since is None or entry["time"] >= since]

    def wait_for_request(self, path, method="GET", timeout=20.0):
        def find():
            for request in self.requests():
                if request["path"] == path and (method is None or request["method"] == method):
                    return request
            return None
        return wait_until(find, timeout, message="%s %s at the fake site" % (method, path))

    def wait_for_report(self, predicate=None, timeout=20.0):
        def find():
            for report in self.reports():
                if predicate is None or predicate(report):
                    return report
            return None
        return wait_until(find, timeout, message="a page report at the fake site")

    _asked = 0  # "report" steps asked so far in this run: each ask has a name of its own

    def ask_page(self, stage, ready, timeout=60.0):
        """Asks the page, through its /step route, for its report `stage` until `ready(report)`
        holds or `timeout` s have passed, and returns the last report. Pages hear of what a test
        did a little later, so one ask may come too early. Each ask is a step "report-<n>" that
        the page echoes in its report, so an answer to an earlier ask is never taken for a later
        one (the site keeps the reports of earlier tests)."""
        deadline = time.monotonic() + timeout
        while True:
            Site._asked += 1
            step = "report-%d" % Site._asked
            self.set_route("/step", body=step.encode(), headers={"Content-Type": "text/plain"})
            report = self.wait_for_report(
                lambda r: r.get("stage") == stage and r.get("step") == step, timeout=30)
            if ready(report) or time.monotonic() > deadline:
                return report
            time.sleep(0.5)

    def fetch(self, path, data=None, method=None, headers=None):
        """Talks to the fake site over HTTPS, trusting only what the system trusts."""
        request = urllib.request.Request(self.url.rstrip("/") + path, data=data, method=method,
                                         headers=headers or {})
        context = ssl.create_default_context()
        with urllib.request.urlopen(request, context=context, timeout=10) as response:
            return response.status, response.read()

    def serve_page(self, path, html_file):
        """Makes the site answer `path` with the HTML page in `html_file`."""
        with open(html_file, encoding="utf-8") as source:
            self.set_route(path, body=source.read(), headers={"Content-Type": "text/html"})

    def set_route(self, path, status=200, body=b"", headers=None, method="*", delay=0):
        """Makes the site answer `path` with this response from now on (all methods by default),
        `delay` seconds after the request arrived."""
        spec = {"path": path, "status": status, "headers": headers or {}, "method": method,
                "delay": delay}
        if isinstance(body, str):
            spec["body"] = body
        else:
            import base64
            spec["body_base64"] = base64.b64encode(body).decode()
        self.fetch("/__routes", data=json.dumps(spec).encode(), method="POST",
                   headers={"Content-Type": "application/json"})


site = Site()


# ---------------------------------------------------------------------------------------------
# The X display


def screen_size():
    text = _output(["xwininfo", "-root"])
    return int(_field(text, "Width")), int(_field(text, "Height"))


def _field(text, name):
    match = re.search(r"^\s*%s:\s*(.+)$" % re.escape(name), text, re.MULTILINE)
    if not match:
        raise HarnessError("no %r in:\n%s" % (name, text))
    return match.group(1).strip()


class Window:
    """An X window, read through xwininfo and xprop."""

    def __init__(self, window_id):
        self.id = int(window_id)

    def __repr__(self):
        return "Window(0x%x)" % self.id

    def info(self):
        return _output(["xwininfo", "-id", str(self.id)])

    def geometry(self):
        """(x, y, width, height) on the root window."""
        text = self.info()
        return (int(_field(text, "Absolute upper-left X")),
                int(_field(text, "Absolute upper-left Y")),
                int(_field(text, "Width")), int(_field(text, "Height")))

    def position(self):
        return self.geometry()[:2]

    def size(self):
        return self.geometry()[2:]

    def is_viewable(self):
        return _field(self.info(), "Map State") == "IsViewable"

    def prop(self, name):
        """The raw `xprop -id <id> <name>` text, or None when the property is not set."""
        text = _output(["xprop", "-id", str(self.id), name], check=False)
        if "not found" in text or "no such atom" in text:
            return None
        return text

    def title(self):
        text = self.prop("_NET_WM_NAME") or self.prop("WM_NAME")
        match = re.search(r'=\s*"(.*)"\s*$', text or "", re.DOTALL)
        return match.group(1) if match else None

    def pid(self):
        text = self.prop("_NET_WM_PID")
        match = re.search(r"=\s*(\d+)", text or "")
        return int(match.group(1)) if match else None

    def normal_hints(self):
        """WM_NORMAL_HINTS as a dict: min_size, max_size, base_size, resize_inc -> (w, h)."""
        text = self.prop("WM_NORMAL_HINTS") or ""
        hints = {}
        for key, label in (("min_size", "minimum size"), ("max_size", "maximum size"),
                           ("base_size", "base size"), ("resize_inc", "resize increment")):
            match = re.search(r"%s:\s*(\d+) by (\d+)" % label, text)
            if match:
                hints[key] = (int(match.group(1)), int(match.group(2)))
        return hints

    def min_size(self):
        return self.normal_hints().get("min_size")

    def is_centred(self, tolerance=1):
        x, y, width, height = self.geometry()
        screen_width, screen_height = screen_size()
        return (abs(x - (screen_width - width) // 2) <= tolerance and
                abs(y - (screen_height - height) // 2) <= tolerance)

    def capture(self, path):
        """Saves this window's pixels as a PNG at `path`."""
        _output(["import", "-window", str(self.id), path])
        return path

    def colour_count(self):
        """How many distinct colours the window shows now (1 for a blank window)."""
        path = os.path.join(run_dir(), "window-%x.png" % self.id)
        self.capture(path)
        return int(_output(["convert", path, "-format", "%k", "info:"]).strip())

    def pixel(self, x, y):
        """The (r, g, b) colour at window-relative (x, y)."""
        path = os.path.join(run_dir(), "window-%x.png" % self.id)
        self.capture(path)
        # Raw 8-bit RGB of the one pixel: ImageMagick's text forms vary with the image
        # (a window that is all one grey prints as "gray(255)").
        crop = "1x1+%d+%d" % (x, y)
        result = subprocess.run(["convert", path, "-crop", crop, "-depth", "8", "rgb:-"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0 or len(result.stdout) != 3:
            raise HarnessError("no pixel at %s: %s" % (crop, result.stderr.decode().strip()))
        return tuple(result.stdout)

    def wait_for_paint(self, min_colours=16, timeout=20.0):
        """Waits until the window shows more than a blank surface (e.g. a web page has been
        painted, not just loaded); returns the colour count."""
        return wait_until(lambda: (lambda n: n if n >= min_colours else 0)(self.colour_count()),
                          timeout, interval=0.2, message="window 0x%x to be painted" % self.id)

    def resize(self, width, height):
        _output(["xdotool", "windowsize", str(self.id), str(width), str(height)])

    def close(self):
        """Asks the window to close as the window manager would (WM_DELETE_WINDOW)."""
        _output(["xdotool", "windowclose", str(self.id)], check=False)


def find_windows(name_regex, pid=None, visible=True):
    # --all: a window must match the name and the pid, not either.
    command = ["xdotool", "search", "--all"]
    if visible:
        command.append("--onlyvisible")
    if pid is not None:
        command += ["--pid", str(pid)]
    command += ["--name", name_regex]
    text = _output(command, check=False)
    return [Window(line) for line in text.split()]


def wait_for_window(name_regex, pid=None, timeout=30.0, visible=True):
    """The first (visible) window whose title matches `name_regex`."""
    def find():
        windows = find_windows(name_regex, pid=pid, visible=visible)
        return windows[0] if windows else None
    return wait_until(find, timeout, interval=0.2, message="a window named %r" % name_regex)


def screenshot(name):
    """Saves the whole screen as <artifacts>/<name>.png and returns the path."""
    path = os.path.join(artifacts_dir(), name if name.endswith(".png") else name + ".png")
    _output(["import", "-window", "root", path])
    return path


# ---------------------------------------------------------------------------------------------
# Desktop services that the tests play


class LoggingHelper:
    """A helper program of the desktop (a D-Bus service, say) in a process of its own that appends
    one JSON object a line to a log: `command` + [log path]. Started at once; a test can stop it
    and start another."""

    def __init__(self, command, log_path):
        self.command = list(command)
        self.log_path = log_path
        self.start()

    def start(self):
        """Starts the helper and waits until it has logged another {"event": "ready"}."""
        ready_before = len(self.events("ready"))
        self.process = subprocess.Popen(self.command + [self.log_path])
        wait_until(lambda: len(self.events("ready")) > ready_before, timeout=20,
                   message="the helper logging to %s to be ready" % self.log_path)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def entries(self):
        if not os.path.exists(self.log_path):
            return []
        return read_json_lines(self.log_path)

    def events(self, event):
        return [entry for entry in self.entries() if entry["event"] == event]


# ---------------------------------------------------------------------------------------------
# The program under test


class App:
    """A started program; its standard output and error go to <artifacts>/<name>.stdout/.stderr."""

    def __init__(self, command, name="app", env=None):
        folder = artifacts_dir()
        self.name = name
        self.stdout_path = os.path.join(folder, name + ".stdout")
        self.stderr_path = os.path.join(folder, name + ".stderr")
        full_env = dict(os.environ)
        full_env.update(env or {})
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(command, stdout=out, stderr=err, env=full_env,
                                            start_new_session=True)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=30.0):
        return self.process.wait(timeout)

    def stop(self, timeout=5.0):
        """Ends the program (SIGTERM, then SIGKILL) and returns its exit status."""
        if self.process.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(self.pid, signal.SIGKILL)
                self.process.wait()
        return self.process.returncode

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as source:
            return source.read()

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as source:
            return source.read()


class TestCase(unittest.TestCase):
    """A unittest case that refuses to run outside the harness, stops what it started, and keeps
    a screenshot of every failing test."""

    def setUp(self):
        if not inside_harness():
            raise HarnessError("run this test through tests/platform/run_e2e.py")
        self._apps = []

    def start_app(self, args=(), env=None, name=None, binary=None):
        app = App([binary or app_binary()] + list(args), name=name or self._testMethodName,
                  env=env)
        self._apps.append(app)
        return app

    def screenshot(self, name):
        return screenshot(name)

    def reachable_copy(self, program):
        """A copy of `program` that any user can run, for a test that runs it as a user of its
        own: the checkout may sit in a folder that only its owner can enter (such as root's
        home), and so does the run folder. The copy goes when the test ends."""
        folder = tempfile.mkdtemp(prefix="tarnwell-e2e-reachable-", dir="/tmp")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
        return copy

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is None:
            return False
        return any(test is self for test, _ in result.failures + result.errors)

    def tearDown(self):
        if self._failed():
            try:
                print("screenshot of the failure: " + screenshot(self.id().replace("__main__.", "") + "-failure"))
            except HarnessError:
                pass
        for app in reversed(self._apps):
            app.stop()


def main():
    unittest.main(verbosity=2)
