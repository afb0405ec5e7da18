"""The shipped program in the notification area: the test plays the desktop's tray host over
D-Bus (a StatusNotifierWatcher that logs registrations, a host that reads the item and its
dbusmenu menu and clicks its entries) and, with twm, the window manager."""

import os
import subprocess
import sys
import time

import tarnwell_e2e as e2e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tray_desktop  # noqa: E402
from tray_desktop import TrayItem, focused_window, wm_state  # noqa: E402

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


class TrayTest(tray_desktop.TrayDesktopTest):
    @classmethod
    def window_manager_command(cls):
        rc = os.path.join(e2e.run_dir(), "twmrc")
        with open(rc, "w", encoding="utf-8") as out:
            out.write(TWMRC)
        return ["twm", "-f", rc]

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
        # twm sets the state and unmaps the window in steps of its own.
        e2e.wait_until(lambda: wm_state(window) == "Iconic" and not window.is_viewable(),
                       timeout=30, message="the minimised state, the window unmapped")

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
        self.assert_item_as_built(TrayItem(registration), app.pid)

    def test_a_new_watcher_gets_the_item_again(self):
        app, _, registration, item = self.start()
        self.watcher.stop()
        self.watcher.start()
        again = self.watcher.wait_for_registration(app.pid, count=2, timeout=20)
        self.assertEqual(again["service"], registration["service"])
        self.assert_item_as_built(TrayItem(again), app.pid)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
