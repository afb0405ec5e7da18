"""The global API object's window, menu, tray, web view, notification and shell namespaces in the
shipped program."""

import os
import sys
import time

import tarnwell_e2e as e2e
from desktop_handlers import DesktopHandlers
from notification_desktop import NotificationServer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tray"))
import tray_desktop  # noqa: E402
import x11_client_message  # noqa: E402


class GlobalApiGroupsTest(e2e.TestCase):
    def start(self, env=None):
        e2e.site.serve_page("/", os.path.join(HERE, "global_api_groups_page.html"))
        e2e.site.set_route("/step", body=b"wait", headers={"Content-Type": "text/plain"})
        with open(os.path.join(HERE, "page_helpers.js"), "rb") as source:
            e2e.site.set_route("/helpers.js", body=source.read(),
                               headers={"Content-Type": "text/javascript"})
        # The run's report log holds the earlier cases' reports too.
        self.earlier_reports = len(e2e.site.reports())
        app = self.start_app(name=self._testMethodName, env=env)
        r = self.wait_for_own_report("groups", timeout=90)
        self.assertNotIn("error", r)
        return app, r

    def wait_for_own_report(self, name, timeout):
        def find():
            own = e2e.site.reports()[self.earlier_reports:]
            return next((r for r in own if r.get("stage") == name or "error" in r), None)
        return e2e.wait_until(find, timeout, message="the page's %r report" % name)

    def part(self, r, name):
        part = r[name]
        self.assertNotIn("thrown", part)
        return part

    @staticmethod
    def seen(ready):
        """What the page's listeners have seen, once `ready(seen)` holds."""
        return e2e.site.ask_page("seen", lambda report: ready(report["seen"]))["seen"]

    def test_window_title_size_resize_and_close_request(self):
        app, r = self.start()
        part = self.part(r, "window")
        self.assertEqual(part["title"], {"settled": "resolved", "value": "Tarnwell"})
        size = part["innerSize"]
        self.assertEqual((size["type"], size["physical"]), ("Physical", True))
        self.assertGreater(size["width"], 0)
        self.assertGreater(size["height"], 0)

        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=30)
        window.resize(900, 700)
        time.sleep(1)
        x11_client_message.request_close(window.id)
        seen = self.seen(lambda seen: (
            {"type": "Physical", "width": 900, "height": 700} in seen["resized"] and
            seen["closeKept"] and seen["closeLeft"] and
            "Command plugin:window|destroy not allowed by ACL" in seen["unhandled"]))
        self.assertIn({"type": "Physical", "width": 900, "height": 700}, seen["resized"])
        self.assertEqual(seen["closeKept"], [True])
        self.assertEqual(seen["closeLeft"], [False])
        self.assertIn("Command plugin:window|destroy not allowed by ACL", seen["unhandled"])
        self.assertTrue(app.running(), app.stderr())

    def test_menu_and_tray_icon_with_an_action_that_fires(self):
        watcher = tray_desktop.Watcher(self._testMethodName)
        self.addCleanup(watcher.stop)
        app, r = self.start()
        part = self.part(r, "menuTray")
        self.assertEqual(part["item"], {"id": "ga-probe", "kind": "MenuItem"})
        self.assertEqual(part["menu"], "Menu")
        self.assertEqual(part["tray"], {"id": "ga-tray"})
        # The program's own tray icon first, then the page's.
        registration = watcher.wait_for_registration(app.pid, count=2)
        item = tray_desktop.TrayItem(registration)
        self.assertEqual(item.properties()["ToolTip"][2], "Global API")
        item.click("Global probe")
        # A right click as a host reports it: the icon's own action gets it, with physical
        # position objects (a left click would open the icon's menu here).
        item.call("ContextMenu", 12, 34)
        seen = self.seen(lambda seen: seen["menuActions"] and seen["trayActions"])
        self.assertEqual(seen["menuActions"], ["ga-probe"])
        self.assertEqual(seen["trayActions"], [{
            "type": "Click", "id": "ga-tray", "button": "Right", "buttonState": "Up",
            "position": {"physical": True, "x": 12, "y": 34},
            "rect": {"position": True, "size": True}}])

    def test_webview_get_all_webviews(self):
        _, r = self.start()
        part = self.part(r, "webview")
        self.assertEqual(part, {"webviews": [{"label": "main", "windowLabel": "main"}]})

    def test_notification_permission_and_send(self):
        server = NotificationServer(self._testMethodName)
        self.addCleanup(server.stop)
        _, r = self.start()
        part = self.part(r, "notification")
        self.assertEqual(part["before"], {"settled": "resolved", "value": False})
        self.assertEqual(part["requested"], {"settled": "resolved", "value": "granted"})
        self.assertEqual(part["after"], {"settled": "resolved", "value": True})
        self.assertEqual(part["sent"], {"settled": "resolved"})  # it resolves to nothing
        [shown] = server.wait_for("Global API")
        self.assertEqual((shown["app_name"], shown["body"]), ("Tarnwell", "from the page"))

    def test_shell_open_with_and_without_start(self):
        handlers = DesktopHandlers(os.path.join(e2e.run_dir(), "desktop"))
        browser = handlers.default_handler("browser", ["x-scheme-handler/https"])
        # "start" is handed on unchanged: on this desktop that is a program named start on PATH.
        bin_dir = handlers.programs(["start"])
        _, r = self.start(env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
        part = self.part(r, "shell")
        self.assertEqual(part["plain"], e2e.resolved(None))
        self.assertEqual(part["withStart"], e2e.resolved(None))
        self.assertEqual(handlers.wait_for_calls(browser, 1), [["https://tarnwell.io/ga-plain"]])
        self.assertEqual(handlers.wait_for_calls(handlers.record_of("start"), 1),
                         [["https://tarnwell.io/ga-start"]])
        time.sleep(1)
        self.assertEqual(handlers.calls(browser), [["https://tarnwell.io/ga-plain"]])


if __name__ == "__main__":
    e2e.main()
