"""What the window group's e2e tests share: window_page.html on the fake site runs the window
group calls a test hands it, under openbox, and reports how each settled."""

import json
import os
import re
import sys
import time

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tray"))
from tray_desktop import WindowManager, wm_state  # noqa: E402

MONITOR_KEYS = ["name", "size", "position", "workArea", "scaleFactor"]


def resolved(value):
    return {"settled": "resolved", "value": value}


def rejected(reason):
    return {"settled": "rejected", "reason": reason}


def invalid(key, command, reason):
    return rejected("invalid args `%s` for command `%s`: %s" % (key, command, reason))


def bytes_error(key, command):
    return invalid(key, command, "command %s expected a value for key %s but the IPC call used a "
                   "bytes payload" % (command, key))


def maximised(window):
    state = window.prop("_NET_WM_STATE") or ""
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def frame_extents(window):
    text = window.prop("_NET_FRAME_EXTENTS") or ""
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[-1])]
    return tuple(numbers) if len(numbers) == 4 else None


class WindowPageTest(e2e.TestCase):
    """Each test starts the program on window_page.html; the class runs openbox for all."""

    @classmethod
    def setUpClass(cls):
        cls.window_manager = WindowManager(["openbox", "--sm-disable"])

    @classmethod
    def tearDownClass(cls):
        cls.window_manager.stop()

    def setUp(self):
        super().setUp()
        self.steps = 0

    def start(self, binary=None):
        e2e.site.serve_page("/", os.path.join(HERE, "window_page.html"))
        e2e.site.set_route("/step", body="none", headers={"Content-Type": "text/plain"})
        self.started = time.time()
        app = self.start_app(binary=binary)
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        e2e.wait_until(lambda: wm_state(window) == "Normal" and frame_extents(window), timeout=20,
                       message="openbox to manage the window")
        e2e.wait_until(lambda: [r for r in e2e.site.reports(since=self.started)
                                if r.get("stage") == "ready"], timeout=60,
                       message="the page to be ready")
        return app, window

    def send_step(self, calls, concurrent=False):
        """Hands the page `calls` ([command, args, form]); gives the step's id."""
        self.steps += 1
        step = "%s-%d" % (self._testMethodName, self.steps)
        e2e.site.set_route("/step", body=json.dumps({"id": step, "calls": calls,
                                                     "concurrent": concurrent}),
                           headers={"Content-Type": "text/plain"})
        return step

    def step_results(self, step, timeout=60):
        report = e2e.site.wait_for_report(lambda r: r.get("step") == step, timeout=timeout)
        self.assertNotIn("error", report)
        return report["results"]

    def run_calls(self, calls, concurrent=False, timeout=60):
        """Has the page make `calls` and gives how each settled."""
        return self.step_results(self.send_step(calls, concurrent), timeout)

    def one(self, command, args=None, form="json"):
        return self.run_calls([[command, {} if args is None else args, form]])[0]

    def assert_all_settled(self, results):
        for result in results:
            self.assertIn(result["settled"], ("resolved", "rejected"), result)
