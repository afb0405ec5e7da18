"""The window group through the shipped program: a page of the fake site reads its window's state,
its monitors and the pointer, and toggles maximisation (by the command and by a double press on a
drag region); openbox manages the window, and the X server's _NET_WM_STATE says whether it is
maximised."""

import os
import subprocess
import sys
import time

import tarnwell_e2e as e2e
from window_calls import (MONITOR_KEYS, WindowPageTest, bytes_error, frame_extents, invalid,
                          maximised, rejected, resolved)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tray"))
import x11_client_message  # noqa: E402
from tray_desktop import TrayItem, Watcher  # noqa: E402


# Queries sent just before the window goes: any of them may meet it on its way.
IN_FLIGHT = [["is_visible", {}, "json"], ["is_minimized", {}, "json"], ["outer_size", {}, "json"],
             ["current_monitor", {}, "json"], ["title", {}, "json"],
             ["cursor_position", {}, "json"]] * 40
# What a hidden window answers, and the queries that only have to settle (a hidden window's
# monitor and frame are the window system's to tell).
HIDDEN_ANSWERS = {"is_visible": False, "is_minimized": False, "title": "Tarnwell",
                  "inner_size": {"width": 1280, "height": 832}, "get_all_windows": ["main"],
                  "is_maximized": False, "is_resizable": True}
SETTLING_WHILE_HIDDEN = ["current_monitor", "outer_size", "outer_position", "inner_position",
                         "is_focused", "scale_factor", "available_monitors", "theme"]


class WindowGroupTest(WindowPageTest):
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
        # Openbox may set the state before it resizes the window.
        self.assertGreater(e2e.wait_for_value(lambda: window.size()[0], lambda w: w > 1280), 1280)
        self.toggle_expecting(window, False, command)
        e2e.wait_until(lambda: window.geometry() == before, timeout=10,
                       message="the window to return to %r" % (before,))

        # The drag region is the page's top 120 pixels.
        x, y = window.position()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 300), str(y + 60)], check=True)
        # A single press asks to start dragging, which admission refuses: nothing moves.
        pressed = time.time()
        subprocess.run(["xdotool", "click", "1"], check=True)
        e2e.wait_until(lambda: [r for r in e2e.site.reports(since=pressed) if r.get("press") == 1],
                       timeout=10, message="the page to see the press")
        refusals = e2e.wait_until(
            lambda: [r for r in e2e.site.reports(since=pressed) if "unhandled" in r], timeout=10,
            message="the drag region's call to be refused")
        self.assertEqual(refusals, [{"unhandled":
                                     "Command plugin:window|start_dragging not allowed by ACL"}])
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
        # Each double press began with a single one; the second press toggled and nothing else.
        # The page posts each refusal on its own, and a post may land after the toggle is seen.
        refusals = ["Command plugin:window|start_dragging not allowed by ACL"] * 3
        self.assertEqual(e2e.wait_for_value(
            lambda: [r["unhandled"] for r in e2e.site.reports(since=pressed) if "unhandled" in r],
            lambda found: len(found) >= len(refusals)), refusals)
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
        step = self.send_step(IN_FLIGHT, concurrent=True)
        x11_client_message.request_close(window.id)
        self.assert_all_settled(self.step_results(step))
        e2e.wait_until(lambda: self.one("is_minimized") == resolved(True), timeout=10,
                       message="the program to see the window minimised")
        self.assertTrue(app.running(), app.stderr())

    def test_queries_while_the_window_is_hidden_and_as_the_program_quits(self):
        # With a notification area holding the icon, a close request hides the window.
        watcher = Watcher(self._testMethodName)
        self.addCleanup(watcher.stop)
        app, window = self.start()
        item = TrayItem(watcher.wait_for_registration(app.pid))
        watcher.wait_until_heard(item)  # else the close request minimises the window
        step = self.send_step(IN_FLIGHT, concurrent=True)
        x11_client_message.request_close(window.id)
        self.assert_all_settled(self.step_results(step))
        e2e.wait_until(lambda: not window.is_viewable(), timeout=10, message="the window to hide")

        hidden = self.run_calls([[command, {}, "json"] for command in HIDDEN_ANSWERS] +
                                [[command, {}, "json"] for command in SETTLING_WHILE_HIDDEN])
        self.assertEqual(dict(zip(HIDDEN_ANSWERS, hidden)),
                         {command: resolved(value) for command, value in HIDDEN_ANSWERS.items()})
        self.assert_all_settled(hidden[len(HIDDEN_ANSWERS):])
        self.assertFalse(window.is_viewable())

        # Quitting with queries in flight ends the program all the same. (Nothing in this
        # program destroys its window while it runs: a close request hides or minimises it.)
        self.send_step(IN_FLIGHT * 2, concurrent=True)
        item.click("Quit Tarnwell")
        self.assertEqual(app.wait(timeout=20), 0, app.stderr())


if __name__ == "__main__":
    e2e.main()
