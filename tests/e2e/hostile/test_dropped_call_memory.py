"""Calls with a wrong key and big bodies, by the tens of thousands, keep no memory in the shipped
program and leave later calls as fast as before. A measurement that moves 20 GB (about twelve
minutes on a loaded machine), so it runs only when asked for: TARNWELL_E2E_MEASURE=1.

Measured so far: PSS 57.4 MB before, 80.8 MB after (+23.4 MB), median call 1.00 ms before and
after; one run, so whether the growth is kept per call or the allocator's arenas is not known."""

import os
import time
import unittest

import tarnwell_e2e as e2e
from test_hostile_pages import read, start_page


def proportional_set_size(pid):
    """The process's PSS in kB, from /proc/<pid>/smaps_rollup."""
    with open("/proc/%d/smaps_rollup" % pid, encoding="utf-8") as source:
        for line in source:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise AssertionError("no Pss line for %d" % pid)


class DroppedCallMemoryTest(e2e.TestCase):
    def run_case(self, case):
        e2e.site.set_route("/pages", body=read("pages.html"), headers={"Content-Type": "text/html"})
        e2e.site.set_route("/", body=start_page("/pages?case=" + case),
                           headers={"Content-Type": "text/html"})
        return self.start_app(name="hostile-" + case)

    @unittest.skipUnless(os.environ.get("TARNWELL_E2E_MEASURE") == "1",
                         "a long measurement: set TARNWELL_E2E_MEASURE=1")
    def test_dropped_calls_with_big_bodies_keep_no_memory(self):
        e2e.site.set_route("/step", body=b"wait", headers={"Content-Type": "text/plain"})
        app = self.run_case("wrong-key-memory")
        e2e.site.wait_for_report(lambda r: r.get("page") == "wrong-key-memory", timeout=90)
        time.sleep(2)
        before = proportional_set_size(app.pid)
        e2e.site.set_route("/step", body=b"go", headers={"Content-Type": "text/plain"})
        report = e2e.site.wait_for_report(
            lambda r: r.get("page") == "wrong-key-memory" and r.get("done"), timeout=1500)
        self.assertNotIn("error", report)
        time.sleep(2)
        after = proportional_set_size(app.pid)
        print("20,000 dropped 1 MB calls in %.1f s: UI process PSS %.1f MB -> %.1f MB (%+.1f MB); "
              "median call %.2f ms before, %.2f ms after"
              % (report["seconds"], before / 1024, after / 1024, (after - before) / 1024,
                 report["before"], report["after"]), flush=True)
        self.assertLess(after - before, 20 * 1024)
        self.assertLess(report["after"], 2 * report["before"] + 5)
        self.assertTrue(app.running(), app.stderr())

if __name__ == "__main__":
    e2e.main()
