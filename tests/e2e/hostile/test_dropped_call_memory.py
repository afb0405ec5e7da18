"""Calls with a wrong key and 1 MB bodies, by the thousands, keep no memory in the shipped program
and leave later calls as fast as before: 5,000 of them (5 GB through the bridge), or 20,000 with
TARNWELL_E2E_MEASURE=1 (about three minutes, up to twelve on a loaded machine).

The figure is the UI process's own memory: the PSS of its anonymous and shared memory. The
file-backed part of its PSS (the libraries) moves by ten megabytes and more with what other
processes on the machine happen to map, in either direction.

Measured with 20,000 calls (165 s): own memory +6.4 MB while freed memory stayed with glibc, all
of it free blocks in the main heap (malloc_trim gave back all of it and 1.4 MB more); since the
program hands freed memory back after large bodies, 35.7 MB before and after. Median call 1 ms
before and after."""

import os
import time

import tarnwell_e2e as e2e
from test_hostile_pages import read, start_page

LONG_RUN = os.environ.get("TARNWELL_E2E_MEASURE") == "1"
CALLS = 20000 if LONG_RUN else 5000


def memory_figures(pid):
    """The process's PSS lines from /proc/<pid>/smaps_rollup, in kB."""
    figures = {}
    with open("/proc/%d/smaps_rollup" % pid, encoding="utf-8") as source:
        for line in source:
            name, _, rest = line.partition(":")
            if name.startswith("Pss"):
                figures[name] = int(rest.split()[0])
    return figures


def own_memory(figures):
    return figures["Pss_Anon"] + figures["Pss_Shmem"]


class DroppedCallMemoryTest(e2e.TestCase):
    def run_case(self, case):
        e2e.site.set_route("/pages", body=read("pages.html"), headers={"Content-Type": "text/html"})
        e2e.site.set_route("/", body=start_page("/pages?case=%s&count=%d" % (case, CALLS)),
                           headers={"Content-Type": "text/html"})
        return self.start_app(name="hostile-" + case)

    def test_dropped_calls_with_big_bodies_keep_no_memory(self):
        e2e.site.set_route("/step", body=b"wait", headers={"Content-Type": "text/plain"})
        app = self.run_case("wrong-key-memory")
        e2e.site.wait_for_report(lambda r: r.get("page") == "wrong-key-memory", timeout=90)
        time.sleep(2)
        before = memory_figures(app.pid)
        e2e.site.set_route("/step", body=b"go", headers={"Content-Type": "text/plain"})
        report = e2e.site.wait_for_report(
            lambda r: r.get("page") == "wrong-key-memory" and r.get("done"), timeout=1500)
        self.assertNotIn("error", report)
        time.sleep(2)
        after = memory_figures(app.pid)
        print("%d dropped 1 MB calls in %.1f s: UI process's own memory %.1f MB -> %.1f MB "
              "(%+.1f MB; whole PSS %.1f -> %.1f MB); median call %.2f ms before, %.2f ms after"
              % (CALLS, report["seconds"], own_memory(before) / 1024, own_memory(after) / 1024,
                 (own_memory(after) - own_memory(before)) / 1024, before["Pss"] / 1024,
                 after["Pss"] / 1024, report["before"], report["after"]), flush=True)
        self.assertLess(own_memory(after) - own_memory(before), 20 * 1024)
        self.assertLess(report["after"], 2 * report["before"] + 5)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
