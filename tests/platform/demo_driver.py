#!/usr/bin/python3
"""Runs the program once on the private screen of run_e2e.py, beside a small notification area
(tests/e2e/tray/tray_host.py): waits for its main window, the page and its tray icon, saves a
screenshot, clicks the icon, saves a second screenshot with the tray menu open, prints both paths
and ends the program.

    demo_driver.py PROGRAM
"""

import json
import os
import subprocess
import sys
import time

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TRAY_HOST = os.path.join(os.path.dirname(HERE), "e2e", "tray", "tray_host.py")


class TrayHost:
    """The notification area in a process of its own, and what it logs."""

    def __init__(self):
        self.log_path = os.path.join(e2e.run_dir(), "tray-host.jsonl")
        self.process = subprocess.Popen(["/usr/bin/python3", TRAY_HOST, self.log_path])
        self.wait_for("ready")

    def events(self, kind):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as source:
            entries = [json.loads(line) for line in source if line.strip()]
        return [e for e in entries if e["event"] == kind]

    def wait_for(self, kind, timeout=30.0):
        def find():
            if self.process.poll() is not None:
                raise e2e.HarnessError("the tray host ended (%d)" % self.process.returncode)
            return self.events(kind)
        return e2e.wait_until(find, timeout, message="the tray host's %r" % kind)[-1]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


def show_window(app):
    window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
    x, y, width, height = window.geometry()
    print("demo: window %r at %d,%d, %d x %d" % (window.title(), x, y, width, height))
    try:
        report = e2e.site.wait_for_report(lambda r: r.get("stage") == "load", timeout=30)
        print("demo: the page loaded %s" % report["href"])
    except e2e.HarnessError:
        print("demo: the page sent no report (screenshot taken anyway)")
    try:
        window.wait_for_paint(timeout=15)
    except e2e.HarnessError:
        print("demo: the window still looks blank")


def open_tray_menu(tray):
    icon = tray.wait_for("shown")
    print("demo: tray icon at %d,%d" % (icon["x"], icon["y"]))
    path = e2e.screenshot("tarnwell-demo")
    print("demo: screenshot: " + path)
    subprocess.run(["xdotool", "mousemove", "--sync", str(icon["x"]), str(icon["y"]),
                    "click", "1"], check=True)
    menu = tray.wait_for("menu")
    print("demo: tray menu: " + ", ".join(menu["entries"]))
    time.sleep(0.5)  # let the menu paint
    path = e2e.screenshot("tarnwell-demo-tray-menu")
    print("demo: screenshot with the tray menu: " + path)


def main():
    program = sys.argv[1]
    tray = TrayHost()
    app = e2e.App([program], name="tarnwell")
    try:
        try:
            show_window(app)
            open_tray_menu(tray)
        except e2e.HarnessError as error:
            sys.stderr.write("demo: %s\n%s" % (error, app.stderr()))
            return 1
        return 0
    finally:
        app.stop()
        tray.stop()


if __name__ == "__main__":
    sys.exit(main())
