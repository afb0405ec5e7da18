"""The shipped program on desktops whose notification area is missing or is not like the usual
one: with no host holding the tray icon, closing the window minimises it (so the window manager
can bring it back); a host that asks the icon to show its menu (Activate, SecondaryActivate) gets
the menu as a pop-up. Openbox is the window manager: xdotool activates windows through EWMH."""

import os
import subprocess
import sys
import time

import tarnwell_e2e as e2e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tray_desktop  # noqa: E402
from tray_desktop import TrayItem, popup_menus, wm_state  # noqa: E402


class TrayHostsTest(tray_desktop.TrayDesktopTest):
    @classmethod
    def window_manager_command(cls):
        return ["openbox", "--sm-disable"]

    def start_without_watcher(self):
        self.watcher.stop()
        app = self.start_app(name=self._testMethodName)
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        e2e.wait_until(self.page_loads, timeout=60, message="the page to load")
        e2e.wait_until(lambda: wm_state(window) == "Normal", timeout=10,
                       message="openbox to manage the window")
        return app, window

    def close_expecting(self, window, state):
        """Closes the window as the window manager does; `state` is "minimised" or "hidden"."""
        tray_desktop.x11_client_message.request_close(window.id)
        iconic = state == "minimised"
        e2e.wait_until(lambda: not window.is_viewable() and (wm_state(window) == "Iconic") == iconic,
                       timeout=10, message="the window to be " + state)

    def activate(self, window):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window.id)], check=True,
                       timeout=20)
        e2e.wait_until(lambda: wm_state(window) == "Normal" and window.is_viewable(), timeout=10,
                       message="the window to come back")

    def test_without_a_watcher_close_minimises_and_the_window_manager_brings_it_back(self):
        app, window = self.start_without_watcher()
        self.close_expecting(window, "minimised")
        self.assertTrue(app.running(), app.stderr())
        self.screenshot("tray-hosts-minimised-without-watcher")

        self.activate(window)
        self.assertEqual(len(self.page_loads()), 1, self.page_loads())

    def test_close_hides_while_a_watcher_holds_the_item_and_minimises_once_it_left(self):
        app, window = self.start_without_watcher()
        self.close_expecting(window, "minimised")
        self.activate(window)

        self.watcher.start()
        item = TrayItem(self.watcher.wait_for_registration(app.pid, timeout=20))
        self.watcher.wait_until_heard(item)  # the answer reaches the program after the log line
        self.close_expecting(window, "hidden")
        item.click("Open Tarnwell")
        e2e.wait_until(window.is_viewable, timeout=10, message="the window to show")

        self.watcher.stop()
        self.watcher.wait_until_heard_gone(item)
        self.close_expecting(window, "minimised")
        self.assertTrue(app.running(), app.stderr())

    def show_menu(self, app, item, method, x, y):
        item.call(method, x, y)
        menu = e2e.wait_until(lambda: popup_menus(app.pid), timeout=10,
                              message="the menu to pop up after %s" % method)[0]
        # Bottom-aligned at the point, as a click on a tray icon opens it.
        left, top, width, height = e2e.wait_for_value(
            menu.geometry, lambda g: (g[0], g[1] + g[3]) == (x, y))
        self.assertEqual((left, top + height), (x, y), (method, menu.geometry()))
        # Painted (its two entries' labels) a little after it is mapped.
        self.assertGreater(e2e.wait_for_value(menu.colour_count, lambda n: n > 2), 2)
        return menu

    def choose(self, menu, index, count=2):
        left, top, width, height = menu.geometry()
        x, y = left + width // 2, top + height * (2 * index + 1) // (2 * count)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "click", "1"], check=True)

    def test_activate_and_secondary_activate_pop_up_the_menu_whose_entries_act(self):
        for method in ("Activate", "SecondaryActivate"):
            with self.subTest(method=method):
                self.started = time.time()
                app, window, _, item = self.start()
                self.close_expecting(window, "hidden")

                menu = self.show_menu(app, item, method, 900, 700)
                self.screenshot("tray-hosts-menu-after-" + method)
                self.choose(menu, 0)  # "Open Tarnwell"
                e2e.wait_until(window.is_viewable, timeout=10, message="the window to show")
                e2e.wait_until(lambda: not popup_menus(app.pid), timeout=10,
                               message="the menu to close")

                menu = self.show_menu(app, item, method, 300, 1000)
                self.choose(menu, 1)  # "Quit Tarnwell"
                self.assertEqual(app.wait(timeout=20), 0, app.stderr())


if __name__ == "__main__":
    e2e.main()
