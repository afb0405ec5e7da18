"""The pages' event bus in the shipped program: listeners, emit and emit_to with their targets, the
window's own events, the close request and a reload."""

import os
import subprocess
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


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def drop_on(window, uris):
    """Drags `uris` from a GTK drag source (xdnd_source.py) onto the middle of `window` with the
    pointer, as a user dragging files from a file manager does."""
    x, y, width, height = window.geometry()
    source_x, source_y = x + width + 100, y + 100
    source = subprocess.Popen([sys.executable, os.path.join(HERE, "xdnd_source.py"),
                               str(source_x), str(source_y)] + uris,
                              stdout=subprocess.PIPE, text=True)
    try:
        if source.stdout.readline().strip() != "ready":
            raise AssertionError("the drag source did not start")
        e2e.wait_for_window("^xdnd-source$", pid=source.pid, timeout=20)
        time.sleep(0.5)
        xdotool("mousemove", source_x + 80, source_y + 80)
        xdotool("mousedown", 1)
        # Past GTK's drag threshold, then onto the target in steps, as a hand moves.
        target_x, target_y = x + width // 2, y + height // 2
        for step in range(1, 21):
            xdotool("mousemove", source_x + 80 + (target_x - source_x - 80) * step // 20,
                    source_y + 80 + (target_y - source_y - 80) * step // 20)
            time.sleep(0.05)
        time.sleep(0.5)
        xdotool("mouseup", 1)
        finished = source.stdout.readline().split()
        if finished != ["finished", "True"]:
            raise AssertionError("the drop was not taken: %r" % finished)
    finally:
        source.kill()
        source.wait()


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
        # A real XDND file drop from another program reaches the web view's listeners.
        dropped = os.path.join(e2e.run_dir(), "dropped file.txt")
        with open(dropped, "w", encoding="utf-8") as out:
            out.write("dropped")
        drop_on(window, ["file://" + dropped.replace(" ", "%20")])
        # Without a notification area the shell minimises "main" instead of hiding it; either way
        # the window stays.
        x11_client_message.request_close(window.id)
        seen = e2e.site.ask_page("window-events", lambda report: (
            {"width": 900, "height": 700} in report["seen"].get("resize:Window", []) and
            all(key in report["seen"]
                for key in ("resize:Any", "drop:Webview", "drop:Any", "close"))))["seen"]
        self.assertIn("resize:Window", seen)
        self.assertIn("resize:Any", seen)
        self.assertNotIn("resize:Webview", seen)
        self.assertNotIn("resize:AnyLabel", seen)
        self.assertIn({"width": 900, "height": 700}, seen["resize:Window"])
        self.assertIn("drop:Webview", seen)
        self.assertIn("drop:Any", seen)
        self.assertNotIn("drop:Window", seen)
        self.assertNotIn("drop:AnyLabel", seen)
        self.assertEqual(seen["drop:Webview"], seen["drop:Any"])
        self.assertEqual([drop["paths"] for drop in seen["drop:Webview"]], [[dropped]])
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

    def test_drag_regions_and_a_refused_listen_script(self):
        e2e.site.serve_page("/", os.path.join(HERE, "regions_page.html"))
        app = self.start_app(name="tarnwell")
        r = e2e.site.wait_for_report(stage("regions"), timeout=90)
        self.assertNotIn("error", r)
        # Every case of the walk, in the real web view: claimed (the window call is made) or not.
        self.assertEqual(r["walk"]["seen"], r["walk"]["expected"])
        self.assertTrue(r["walk"]["seen"])
        # The listen script threw in the page: the call fails and nothing is recorded, so the
        # emit finds no listener and sends no delivery script (which would read the table).
        refused = r["refused"]
        self.assertEqual(refused["listened"],
                         {"error": "the web view `main` refused the listener"})
        self.assertEqual(refused["emitted"], {"ok": None})
        self.assertEqual(refused["readsAfterListen"], 1)
        self.assertEqual(refused["readsAfterEmit"], 1)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
