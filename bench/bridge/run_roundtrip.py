"""Runs the bridge round-trip benchmark inside the e2e harness (Xvfb, the fake tarnwell.io) and
prints its figures: `run_e2e.py -- python3 run_roundtrip.py BENCH_BINARY [REPEATS]`."""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e", "harness"))
import tarnwell_e2e as e2e  # noqa: E402


def main():
    binary = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "roundtrip_page.html"), encoding="utf-8") as source:
        e2e.site.set_route("/", body=source.read(), headers={"Content-Type": "text/html"})
    runs = {}
    for attempt in range(repeats):
        seen = len(e2e.site.reports())
        app = e2e.App([binary, e2e.site.url], name="bench-%d" % attempt)
        e2e.wait_until(lambda: len(e2e.site.reports()) > seen, timeout=300, interval=0.2,
                       message="the benchmark page's report")
        report = e2e.site.reports()[seen]
        app.stop()
        if "error" in report:
            raise SystemExit("benchmark page failed: " + report["error"])
        for result in report["results"]:
            runs.setdefault(result["run"], []).append(result)
    print("median of %d runs" % repeats)
    for name, results in runs.items():
        line = "%-22s %9.0f calls/s  p50 %8.1f us  p99 %8.1f us" % (
            name, statistics.median(r["calls_per_second"] for r in results),
            statistics.median(r["p50_us"] for r in results),
            statistics.median(r["p99_us"] for r in results))
        if "page_p50_ms" in results[0]:
            line += "  (per batch; per call in the page: p50 %.0f ms, p99 %.0f ms)" % (
                statistics.median(r["page_p50_ms"] for r in results),
                statistics.median(r["page_p99_ms"] for r in results))
        print(line)
    with open(os.path.join(e2e.artifacts_dir(), "roundtrip.json"), "w") as out:
        json.dump(runs, out, indent=1)


if __name__ == "__main__":
    main()
