"""The window group through the shipped program: a page of the fake site reads its window's state,
its monitors and the pointer, and toggles maximisation (by the command and by a double press on a
drag region); openbox manages the window, and the X server's _NET_WM_STATE says whether it is
maximised."""

import json
import os
import re
import subprocess
import sys
import time

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tray"))
import x11_client_message  # noqa: E402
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


class WindowGroupTest(e2e.TestCase):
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
        started = time.time()
        app = self.start_app(binary=binary)
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        e2e.wait_until(lambda: wm_state(window) == "Normal" and frame_extents(window), timeout=20,
                       message="openbox to manage the window")
        e2e.wait_until(lambda: [r for r in e2e.site.reports()
                                if r.get("stage") == "ready"], timeout=60,
                       message="the page to be ready")
        self.started = started
        return app, window

    def run_calls(self, calls, concurrent=False, timeout=60):
        """Has the page make `calls` ([command, args, form]) and gives how each settled."""
        self.steps += 1
        step = "%s-%d" % (self._testMethodName, self.steps)
        e2e.site.set_route("/step", body=json.dumps({"id": step, "calls": calls,
                                                     "concurrent": concurrent}),
                           headers={"Content-Type": "text/plain"})
        report = e2e.site.wait_for_report(lambda r: r.get("step") == step, timeout=timeout)
        self.assertNotIn("error", report)
        return report["results"]

    def one(self, command, args=None, form="json"):
        return self.run_calls([[command, {} if args is None else args, form]])[0]

    def test_queries_answer_from_the_window(self):
        app, window = self.start()
        self.assertEqual(self.one("title"), resolved("Tarnwell"))
        self.assertEqual(self.one("title", form="none"), resolved("Tarnwell"))
        self.assertEqual(self.one("title", {"label": ""}), resolved("Tarnwell"))
        self.assertEqual(self.one("title", {"label": "main"}), resolved("Tarnwell"))
        self.assertEqual(self.one("title", {"label": "other"}), rejected("window not found"))
        self.assertEqual(self.one("title", {"label": 5}), invalid(
            "label", "title", "[json.exception.type_error.302] type must be string, but is number"))
        self.assertEqual(self.one("title", [1, 2], "bytes"), bytes_error("label", "title"))

        inner = self.one("inner_size")["value"]
        outer = self.one("outer_size")["value"]
        self.assertEqual(inner, {"width": 1280, "height": 832})
        left, right, top, bottom = frame_extents(window)
        self.assertGreater(top, 0)
        self.assertEqual(outer, {"width": 1280 + left + right, "height": 832 + top + bottom})
        x, y = window.position()
        self.assertEqual(self.one("inner_position"), resolved({"x": x, "y": y}))
        self.assertEqual(self.one("outer_position"), resolved({"x": x - left, "y": y - top}))

        self.assertEqual(self.one("is_visible", [1, 2], "array"), resolved(True))
        self.assertEqual(self.one("is_visible", [1, 2], "bytes"), bytes_error("label", "is_visible"))
        self.assertEqual(self.one("get_all_windows", [1, 2, 3], "bytes"), resolved(["main"]))
        self.assertEqual(self.one("get_all_windows", {"label": 5}), resolved(["main"]))
        for command, expected in (("scale_factor", 1), ("is_fullscreen", False),
                                  ("is_minimized", False), ("is_maximized", False),
                                  ("is_decorated", True), ("is_resizable", True),
                                  ("is_maximizable", True), ("is_minimizable", True),
                                  ("is_closable", True), ("is_enabled", True),
                                  ("is_always_on_top", False), ("theme", "light")):
            self.assertEqual(self.one(command), resolved(expected), command)
        self.assertEqual(self.one("is_focused")["settled"], "resolved")

        width, height = e2e.screen_size()
        monitors = self.one("available_monitors")["value"]
        self.assertEqual(len(monitors), 1, monitors)
        monitor = monitors[0]
        self.assertEqual(list(monitor), MONITOR_KEYS)
        self.assertEqual(list(monitor["workArea"]), ["position", "size"])
        self.assertEqual(monitor["size"], {"width": width, "height": height})
        self.assertEqual(monitor["position"], {"x": 0, "y": 0})
        self.assertEqual(monitor["scaleFactor"], 1)
        self.assertEqual(self.one("primary_monitor"), resolved(monitor))
        self.assertEqual(self.one("current_monitor"), resolved(monitor))
        self.assertEqual(self.one("monitor_from_point", {"x": 10.9, "y": 1079.99}),
                         resolved(monitor))
        self.assertEqual(self.one("monitor_from_point", {"x": 1}), invalid(
            "y", "monitor_from_point", "command monitor_from_point missing required key y"))
        self.assertEqual(self.one("monitor_from_point", [1, 2], "array"), invalid(
            "x", "monitor_from_point", "command monitor_from_point missing required key x"))
        self.assertEqual(self.one("monitor_from_point", {"x": width, "y": 0}), resolved(None))
        self.assertEqual(self.one("monitor_from_point", {"x": -1, "y": 0}), resolved(None))
        # 1e12 is queried as 2147483647, which no monitor holds; -0.5 as 0, which one does.
        self.assertEqual(self.one("monitor_from_point", {"x": 1e12, "y": 0}), resolved(None))
        self.assertEqual(self.one("monitor_from_point", {"x": -0.5, "y": -0.5}), resolved(monitor))

        subprocess.run(["xdotool", "mousemove", "--sync", "700", "450"], check=True)
        self.assertEqual(self.one("cursor_position"), resolved({"x": 700, "y": 450}))
        subprocess.run(["xdotool", "mousemove", "--sync", "3", "1000"], check=True)
        self.assertEqual(self.one("cursor_position"), resolved({"x": 3, "y": 1000}))

        self.assertEqual(self.one("activity_name"), rejected("Command activity_name not found"))
        self.assertEqual(self.one("scene_identifier"),
                         rejected("Command scene_identifier not found"))
        self.assertEqual(self.one("set_title", {"value": "x"}),
                         rejected("Command plugin:window|set_title not allowed by ACL"))
        self.assertEqual(self.one("set_badge_label", {"value": "x"}),
                         rejected("Command plugin:window|set_badge_label not allowed by ACL"))
        self.assertEqual(window.title(), "Tarnwell")
        self.assertTrue(app.running(), app.stderr())

    def toggle_expecting(self, window, expected, toggle):
        toggle()
        e2e.wait_until(lambda: maximised(window) == expected, timeout=10,
                       message="the window to be %s" % ("maximised" if expected else "restored"))
        e2e.wait_until(lambda: self.one("is_maximized") == resolved(expected), timeout=10,
                       message="the program to see the window so")

    def test_toggle_maximize_by_command_and_by_a_double_press(self):
        app, window = self.start()
        before = window.geometry()
        command = lambda: self.assertEqual(self.one("internal_toggle_maximize"), resolved(None))
        self.toggle_expecting(window, True, command)
        self.assertGreater(window.size()[0], 1280)
        self.toggle_expecting(window, False, command)
        e2e.wait_until(lambda: window.geometry() == before, timeout=10,
                       message="the window to return to %r" % (before,))

        # The drag region is the page's top 120 pixels.
        x, y = window.position()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 300), str(y + 60)], check=True)
        # A single press asks to start dragging, which admission refuses: nothing moves.
        subprocess.run(["xdotool", "click", "1"], check=True)
        e2e.wait_until(lambda: [r for r in e2e.site.reports() if r.get("press") == 1], timeout=10,
                       message="the page to see the press")
        time.sleep(1.5)
        self.assertFalse(maximised(window))
        self.assertEqual(window.geometry(), before)
        def double():
            # Presses closer than the double-click time to the last ones would count on from them.
            time.sleep(1)
            subprocess.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True)
        self.toggle_expecting(window, True, double)
        x, y = window.position()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 300), str(y + 60)], check=True)
        self.toggle_expecting(window, False, double)
        self.assertTrue(app.running(), app.stderr())

    def test_a_window_that_may_not_be_resized_stays(self):
        app, window = self.start(binary=os.environ["TARNWELL_PROGRAM_FIXED_SIZE"])
        self.assertEqual(self.one("is_resizable"), resolved(False))
        self.assertEqual(self.one("internal_toggle_maximize"), resolved(None))
        time.sleep(1.5)
        self.assertFalse(maximised(window))
        self.assertEqual(self.one("is_maximized"), resolved(False))
        self.assertTrue(app.running(), app.stderr())

    def test_many_queries_at_once_and_while_the_window_goes_away(self):
        app, window = self.start()
        commands = [("title", "Tarnwell"), ("is_visible", True), ("inner_size",
                    {"width": 1280, "height": 832}), ("get_all_windows", ["main"]),
                    ("title", None)]
        calls = []
        expected = []
        for i in range(500):
            command, value = commands[i % len(commands)]
            if value is None:
                calls.append([command, {"label": "other"}, "json"])
                expected.append(rejected("window not found"))
            else:
                calls.append([command, {}, "json"])
                expected.append(resolved(value))
        self.assertEqual(self.run_calls(calls, concurrent=True, timeout=120), expected)

        # Without a notification area a close request minimises the window; queries made while it
        # goes answer a value or an error, never nothing.
        self.steps += 1
        step = "%s-%d" % (self._testMethodName, self.steps)
        e2e.site.set_route("/step", body=json.dumps({
            "id": step, "concurrent": True,
            "calls": [["is_visible", {}, "json"], ["is_minimized", {}, "json"],
                      ["outer_size", {}, "json"], ["current_monitor", {}, "json"]] * 50}),
            headers={"Content-Type": "text/plain"})
        x11_client_message.request_close(window.id)
        report = e2e.site.wait_for_report(lambda r: r.get("step") == step, timeout=60)
        self.assertNotIn("error", report)
        for result in report["results"]:
            self.assertIn(result["settled"], ("resolved", "rejected"), result)
        e2e.wait_until(lambda: self.one("is_minimized") == resolved(True), timeout=10,
                       message="the program to see the window minimised")
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
