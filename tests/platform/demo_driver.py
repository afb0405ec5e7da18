#!/usr/bin/python3
"""Runs the program once on the private screen of run_e2e.py: waits for its main window and the
page, saves a screenshot, prints its path and ends the program.

    demo_driver.py PROGRAM
"""

import sys

import tarnwell_e2e as e2e


def main():
    program = sys.argv[1]
    app = e2e.App([program], name="tarnwell")
    try:
        try:
            window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        except e2e.HarnessError as error:
            sys.stderr.write("demo: %s\n%s" % (error, app.stderr()))
            return 1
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
        path = e2e.screenshot("tarnwell-demo")
        print("demo: screenshot: " + path)
        return 0
    finally:
        app.stop()


if __name__ == "__main__":
    sys.exit(main())
