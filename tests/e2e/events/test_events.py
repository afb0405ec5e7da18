"""The pages' event bus in the shipped program: listeners, emit and emit_to with their targets, the
window's own events, the close request and a reload."""

import os
import sys
import time

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tray"))
import x11_client_message  # noqa: E402

NAME_ERROR = ("invalid args `event` for command `listen`: Event name must include only "
              "alphanumeric characters, `-`, `/`, `:` and `_`.")


def stage(name):
    return lambda report: report.get("stage") == name or "error" in report


class EventsTest(e2e.TestCase):
    def test_events_reach_the_listeners_their_targets_name(self):
        with open(os.path.join(HERE, "events_page.html"), encoding="utf-8") as source:
            e2e.site.set_route("/", body=source.read(), headers={"Content-Type": "text/html"})
        e2e.site.set_route("/step", body=b"wait", headers={"Content-Type": "text/plain"})
        app = self.start_app(name="tarnwell")
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)

        setup = e2e.site.wait_for_report(stage("setup"), timeout=90)
        self.assertNotIn("error", setup)
        self.assertEqual((setup["window"], setup["webview"]), ("main", "main"))
        self.assertEqual(setup["path"], {"sep": "/", "delimiter": ":"})
        self.assertTrue(setup["intact"])
        self.assertEqual(setup["space"], {"error": NAME_ERROR})
        self.assertIn("ok", setup["names"])
        self.assertEqual(setup["twice"], [1, 1])
        self.assertEqual(setup["matching"], sorted([
            "to-window:Any", "to-window:AnyLabel", "to-window:Window",
            "to-label:Any", "to-label:AnyLabel", "to-label:Window", "to-label:Webview",
            "to-all:Any", "to-all:AnyLabel", "to-all:Window", "to-all:Webview"]))

        # A real resize reaches the window's listeners, not the web view's.
        window.resize(900, 700)
        time.sleep(1)
        # Without a notification area the shell minimises "main" instead of hiding it; either way
        # the window stays.
        x11_client_message.request_close(window.id)
        time.sleep(1)
        e2e.site.set_route("/step", body=b"report", headers={"Content-Type": "text/plain"})
        seen = e2e.site.wait_for_report(stage("window-events"), timeout=30)["seen"]
        self.assertIn("resize:Window", seen)
        self.assertIn("resize:Any", seen)
        self.assertNotIn("resize:Webview", seen)
        self.assertNotIn("resize:AnyLabel", seen)
        self.assertIn({"width": 900, "height": 700}, seen["resize:Window"])
        # The page's close listener got the request, and the program is still there.
        self.assertEqual(seen["close"], [None])
        self.assertTrue(app.running(), app.stderr())
        self.assertTrue(e2e.find_windows("^Tarnwell$", pid=app.pid, visible=False))

        # A reload: the old document's ids are skipped, the new listeners are delivered.
        e2e.site.set_route("/step", body=b"reload", headers={"Content-Type": "text/plain"})
        reloaded = e2e.site.wait_for_report(stage("reloaded"), timeout=60)
        self.assertNotIn("error", reloaded)
        self.assertEqual(reloaded["count"], 1)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
