"""The shipped program in the notification area: the test plays the desktop's tray host over
D-Bus (a StatusNotifierWatcher that logs registrations, a host that reads the item and its
dbusmenu menu and clicks its entries) and, with twm, the window manager."""

import json
import os
import subprocess
import sys
import time
import unittest

import dbus

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import x11_client_message  # noqa: E402

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
BRAND_ARGB = bytes([0xFF, 0x63, 0x66, 0xF1])  # #6366F1, opaque, as the protocol orders it
# Xvfb has only its built-in fonts; twm gives up when it cannot open its default ones.
TWMRC = """RandomPlacement
UsePPosition "on"
NoTitle
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
"""


class Watcher:
    """sni_watcher.py in a process of its own, so a test can end it and start another."""

    def __init__(self, name):
        self.log_path = os.path.join(e2e.run_dir(), name + ".watcher.jsonl")
        self.start()

    def start(self):
        ready_before = len([e for e in self.entries() if e["event"] == "ready"])
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py"), self.log_path])
        e2e.wait_until(lambda: len([e for e in self.entries() if e["event"] == "ready"]) > ready_before,
                       timeout=20, message="the watcher to own its name")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def entries(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]

    def registrations(self, pid=None):
        return [e for e in self.entries()
                if e["event"] == "registered" and (pid is None or e["pid"] == pid)]

    def wait_for_registration(self, pid, count=1, timeout=60):
        return e2e.wait_until(lambda: self.registrations(pid)[count - 1:] or None, timeout=timeout,
                              message="registration %d of process %d" % (count, pid))[0]

    def wait_for_unregistration(self, service, timeout=20):
        def gone():
            return [e for e in self.entries()
                    if e["event"] == "unregistered" and e["service"] == service]
        return e2e.wait_until(gone, timeout=timeout, message="%s to leave the bus" % service)[0]


class TrayItem:
    """The host's view of one registered item."""

    def __init__(self, service):
        self.bus = dbus.SessionBus()
        self.service = service

    def properties(self):
        item = self.bus.get_object(self.service, ITEM_PATH)
        return item.GetAll(ITEM_INTERFACE, dbus_interface=dbus.PROPERTIES_IFACE)

    def menu_entries(self):
        """[(id, label, enabled)] of the menu's top level, in menu order."""
        menu = self.bus.get_object(self.service, self.properties()["Menu"])
        _, (_, _, children) = menu.GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
        # A missing "enabled" means enabled (the dbusmenu default).
        return [(int(child[0]), str(child[1].get("label", "")), bool(child[1].get("enabled", True)))
                for child in children]

    def click(self, label):
        menu = self.bus.get_object(self.service, self.properties()["Menu"])
        ids = [entry_id for entry_id, text, _ in self.menu_entries() if text == label]
        if len(ids) != 1:
            raise AssertionError("no single menu entry %r in %r" % (label, self.menu_entries()))
        menu.Event(ids[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
                   dbus_interface=MENU_INTERFACE)

    def on_bus(self):
        return bool(self.bus.name_has_owner(self.service))


def focused_window():
    return int(subprocess.run(["xdotool", "getwindowfocus"], stdout=subprocess.PIPE, text=True,
                              check=True).stdout.strip())


def wm_state(window):
    text = window.prop("WM_STATE") or ""
    for state in ("Iconic", "Normal", "Withdrawn"):
        if "window state: " + state in text:
            return state
    return None


class TrayTest(e2e.TestCase):
    @classmethod
    def setUpClass(cls):
        rc = os.path.join(e2e.run_dir(), "twmrc")
        with open(rc, "w", encoding="utf-8") as out:
            out.write(TWMRC)
        cls.wm = subprocess.Popen(["twm", "-f", rc], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        time.sleep(1)
        if cls.wm.poll() is not None:
            raise e2e.HarnessError("twm did not start")

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait(10)

    def setUp(self):
        super().setUp()
        self.watcher = Watcher(self._testMethodName)
        self.started = time.time()

    def tearDown(self):
        super().tearDown()
        self.watcher.stop()

    def start(self):
        app = self.start_app(name=self._testMethodName)
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        registration = self.watcher.wait_for_registration(app.pid)
        e2e.wait_until(self.page_loads, timeout=60, message="the page to load")
        return app, window, registration, TrayItem(registration["service"])

    def page_loads(self):
        return [r for r in e2e.site.requests()
                if r["method"] == "GET" and r["path"] == "/" and r["time"] >= self.started]

    def close_by_window_manager(self, window):
        x11_client_message.request_close(window.id)
        e2e.wait_until(lambda: not window.is_viewable(), timeout=10, message="the window to hide")

    def assert_item_as_built(self, item, pid):
        props = item.properties()
        self.assertEqual(props["ToolTip"][2], "Tarnwell")
        self.assertEqual(props["Id"], "%d-1" % pid)
        self.assertEqual(props["Status"], "Active")
        self.assertTrue(props["ItemIsMenu"])  # the menu opens on a left click too
        pixmaps = props["IconPixmap"]
        self.assertEqual(len(pixmaps), 1)
        width, height, pixels = pixmaps[0]
        self.assertEqual((width, height), (128, 128))
        self.assertEqual(bytes(pixels), BRAND_ARGB * (128 * 128))
        self.assertEqual([(label, enabled) for _, label, enabled in item.menu_entries()],
                         [("Open Tarnwell", True), ("Quit Tarnwell", True)])

    def test_after_start_one_item_with_tooltip_icon_and_menu_after_the_window(self):
        app, window, registration, item = self.start()
        self.assert_item_as_built(item, app.pid)
        self.assertIn(window.id, registration["windows"])  # the window existed first
        time.sleep(1)
        self.assertEqual(len(self.watcher.registrations(app.pid)), 1)
        self.screenshot("tray-started")
        self.assertTrue(app.running(), app.stderr())

    def test_a_close_request_hides_and_open_brings_the_same_page_back(self):
        app, window, _, item = self.start()
        self.close_by_window_manager(window)
        time.sleep(1)
        self.assertTrue(app.running(), app.stderr())
        self.assertTrue(item.on_bus())
        self.assertEqual(e2e.find_windows("^Tarnwell$", pid=app.pid), [])

        item.click("Open Tarnwell")
        e2e.wait_until(window.is_viewable, timeout=10, message="the window to show")
        e2e.wait_until(lambda: focused_window() == window.id, timeout=10,
                       message="the window to get the focus")
        time.sleep(1)
        self.assertEqual(len(self.page_loads()), 1, self.page_loads())
        self.screenshot("tray-opened-after-close")

    def test_open_restores_a_minimised_window(self):
        app, window, _, item = self.start()
        e2e.wait_until(lambda: wm_state(window) == "Normal", timeout=10, message="twm to manage it")
        subprocess.run(["xdotool", "windowminimize", str(window.id)], check=True)
        e2e.wait_until(lambda: wm_state(window) == "Iconic", timeout=10, message="the minimised state")
        self.assertFalse(window.is_viewable())

        item.click("Open Tarnwell")
        e2e.wait_until(lambda: wm_state(window) == "Normal" and window.is_viewable(), timeout=10,
                       message="the window to be restored")
        e2e.wait_until(lambda: focused_window() == window.id, timeout=10,
                       message="the window to get the focus")
        self.assertEqual(len(self.page_loads()), 1, self.page_loads())

    def test_quit_ends_with_zero_and_the_item_leaves_the_bus(self):
        app, _, registration, item = self.start()
        item.click("Quit Tarnwell")
        self.assertEqual(app.wait(timeout=20), 0, app.stderr())
        self.watcher.wait_for_unregistration(registration["service"])
        self.assertFalse(item.on_bus())

    def test_quit_while_hidden_ends_with_zero_and_the_item_leaves_the_bus(self):
        app, window, registration, item = self.start()
        self.close_by_window_manager(window)
        item.click("Quit Tarnwell")
        self.assertEqual(app.wait(timeout=20), 0, app.stderr())
        self.watcher.wait_for_unregistration(registration["service"])
        self.assertFalse(item.on_bus())

    def test_without_a_watcher_the_program_runs_and_a_later_watcher_gets_the_item(self):
        self.watcher.stop()
        app = self.start_app(name=self._testMethodName)
        e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        e2e.wait_until(self.page_loads, timeout=60, message="the page to load")
        time.sleep(1)
        self.assertTrue(app.running(), app.stderr())
        self.assertEqual(self.watcher.registrations(app.pid), [])

        self.watcher.start()
        registration = self.watcher.wait_for_registration(app.pid, timeout=20)
        self.assert_item_as_built(TrayItem(registration["service"]), app.pid)

    def test_a_new_watcher_gets_the_item_again(self):
        app, _, registration, item = self.start()
        self.watcher.stop()
        self.watcher.start()
        again = self.watcher.wait_for_registration(app.pid, count=2, timeout=20)
        self.assertEqual(again["service"], registration["service"])
        self.assert_item_as_built(TrayItem(again["service"]), app.pid)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
