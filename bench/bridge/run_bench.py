"""The bridge bench, run inside the e2e harness (Xvfb, the fake tarnwell.io):

    run_e2e.py -- python3 run_bench.py BENCH BARE_WINDOW PROGRAM [ROUNDS]

BENCH is bridge_roundtrip_bench, BARE_WINDOW bridge_bare_window, PROGRAM the shipped program.
Prints each route beside its floor (pooled percentiles, the median over rounds of the ratio
within each round's pair of chunks, and per call: the CPU time of the UI process's main thread, the
part of it spent inside the call's handler (for the bridge, everything of ours and the web view's
sending of the reply; for a floor, only the sending), and the CPU time of the web processes' main
threads), the event rates, the shipped program's road beside the
bench's, and the UI process's private dirty memory beside a bare WebKitGTK window's."""

import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e", "harness"))
import tarnwell_e2e as e2e  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FLOORS = {"post": ["fetch"], "message": ["message", "message-reply"]}


def serve(path, name, content_type):
    with open(os.path.join(HERE, name), encoding="utf-8") as source:
        e2e.site.set_route(path, body=source.read(), headers={"Content-Type": content_type})


def bench_lines(app, timeout):
    def finished():
        with open(app.stdout_path, encoding="utf-8") as out:
            lines = [json.loads(line[6:]) for line in out if line.startswith("BENCH ")]
        return lines if lines and lines[-1].get("end") else None
    return e2e.wait_until(finished, timeout=timeout, interval=0.5, message="the bench's chunks")


def pooled(chunks, key):
    values = []
    for chunk in chunks:
        values.extend(chunk.get(key, []))
    values.sort()
    if not values:
        return 0.0
    return values[min(len(values) - 1, int(0.5 + (len(values) - 1) * 0.5))], \
        values[min(len(values) - 1, int(0.5 + (len(values) - 1) * 0.99))]


def private_dirty_kb(pid):
    with open("/proc/%d/smaps_rollup" % pid, encoding="utf-8") as rollup:
        for line in rollup:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    return 0


# What each route must reach beside its floor: (view, figure, floor, measure, limit). For "p50"
# the bridge/floor time ratio must stay at or below the limit; for "rate" the bridge/floor call
# rate ratio must reach it.
TARGETS = [
    ("post", "seq", "fetch", "p50", 1.05),
    ("post", "flight100", "fetch", "rate", 1.0),
    ("message", "seq", "message", "p50", 1.0),
    ("message", "flight100", "message", "rate", 1.0),
] + [(view, figure, floor, "p50", 1.1)
     for view, floor in (("post", "fetch"), ("message", "message"))
     for figure in ("arg100k", "arg1m", "reply100k", "reply1m")]


def paired_ratio(mine, theirs, key):
    """The median over rounds of the bridge/floor ratio within each round's pair of chunks."""
    paired = [m.get(key, 0) / max(t.get(key, 0), 1e-9) for m, t in zip(mine, theirs)]
    return statistics.median(paired) if paired else float("nan")


def routes_report(lines):
    """Prints every figure of both routes and returns {(view, figure, floor): {measure: ratio}}."""
    chunks = [line for line in lines if "figure" in line and line["figure"] not in ("events", "road")]
    figures = []
    for chunk in chunks:
        if chunk["figure"] not in figures:
            figures.append(chunk["figure"])
    ratios = {}
    for view in ("post", "message"):
        print("\n%s route" % view)
        for figure in figures:
            mine = [c for c in chunks if c["view"] == view and c["figure"] == figure]
            if not mine:
                continue
            routes = [r for r in ["bridge"] + FLOORS[view] if any(c["route"] == r for c in mine)]
            by_route = {r: [c for c in mine if c["route"] == r] for r in routes}
            sequential = "gaps_us" in mine[0]
            cells = []
            for route in routes:
                cpu = statistics.median(c.get("ui_cpu_us_per_call", 0) for c in by_route[route])
                handlers = statistics.median(c.get("ui_handler_us_per_call", 0)
                                             for c in by_route[route])
                web = statistics.median(c.get("web_cpu_us_per_call", 0) for c in by_route[route])
                cpu_cell = "cpu ui %4.0f (handler %4.0f) web %4.0f" % (cpu, handlers, web)
                if sequential:
                    p50, p99 = pooled(by_route[route], "gaps_us")
                    cells.append("%s p50 %7.0f p99 %7.0f us, %s" % (route, p50, p99, cpu_cell))
                else:
                    rate = statistics.median(c.get("calls_per_second", 0) for c in by_route[route])
                    cells.append("%s %7.0f calls/s, %s" % (route, rate, cpu_cell))
            shown = []
            for floor in routes[1:] if routes[0] == "bridge" else []:
                if sequential:
                    entry = {"p50": paired_ratio(by_route["bridge"], by_route[floor], "p50_us"),
                             "p99": paired_ratio(by_route["bridge"], by_route[floor], "p99_us")}
                    shown.append("%.2fx/%.2fx %s" % (entry["p50"], entry["p99"], floor))
                else:
                    entry = {"rate": paired_ratio(by_route["bridge"], by_route[floor],
                                                  "calls_per_second")}
                    shown.append("%.2fx %s" % (entry["rate"], floor))
                ratios[(view, figure, floor)] = entry
            what = "p50/p99 bridge/floor" if sequential else "rate bridge/floor"
            print("  %-10s %s   %s: %s" % (figure, " | ".join(cells), what, ", ".join(shown)))
    return ratios


def verdict(passed):
    return "PASS" if passed else "FAIL"


def targets_report(ratios, road_cost, dirty_difference_kb):
    print("\ntargets")
    for view, figure, floor, measure, limit in TARGETS:
        value = ratios.get((view, figure, floor), {}).get(measure)
        if value is None:
            print("  %-7s %-10s %-4s vs %-8s  not measured" % (view, figure, measure, floor))
            continue
        passed = value >= limit if measure == "rate" else value <= limit
        print("  %-7s %-10s %-4s vs %-8s %5.2fx  %s %.2fx  %s" % (
            view, figure, measure, floor, value, ">=" if measure == "rate" else "<=", limit,
            verdict(passed)))
    for unit, cost in road_cost.items():
        print("  shipped road %-22s cost vs bench %5.2fx  <= 1.10x  %s" % (
            unit, cost, verdict(cost <= 1.1)))
    print("  UI private dirty vs bare window %+6d kB  <= 2048 kB  %s" % (
        dirty_difference_kb, verdict(dirty_difference_kb <= 2048)))


def events_report(lines):
    print("\nevents, emit to page handler")
    for listeners in (1, 100):
        rates = [line["page"].get("events_per_second", 0) for line in lines
                 if line.get("figure") == "events" and line.get("listeners") == listeners]
        if rates:
            print("  %3d listener(s): %8.0f events/s (%8.0f handler runs/s)" % (
                listeners, statistics.median(rates), statistics.median(rates) * listeners))


def road_results(lines):
    return [line["page"] for line in lines if line.get("figure") == "road" and "sequential_us" in
            line.get("page", {})]


def main():
    bench, bare, program = sys.argv[1:4]
    rounds = sys.argv[4] if len(sys.argv) > 4 else "7"
    serve("/bench", "roundtrip_page.html", "text/html")
    serve("/road.js", "road.js", "text/javascript")
    serve("/", "road_page.html", "text/html")

    app = e2e.App([bench, e2e.site.url, rounds], name="bench")
    lines = bench_lines(app, timeout=900)
    app.stop()
    ratios = routes_report(lines)
    events_report(lines)
    if any(os.environ.get(name) for name in ("BENCH_ONLY", "BENCH_VIEWS", "BENCH_ROUTES")):
        return  # a profiling run of some roads only

    seen = len(e2e.site.reports())
    shipped = e2e.App([program], name="shipped")
    report = e2e.wait_until(lambda: [r for r in e2e.site.reports()[seen:] if r.get("done")],
                            timeout=300, interval=0.5, message="the shipped road")[0]
    time.sleep(2)
    shipped_dirty = private_dirty_kb(shipped.pid)
    shipped.stop()
    if "error" in report:
        raise SystemExit("the shipped road failed: " + report["error"])
    bench_road = road_results(lines)
    print("\nshipped road (plugin:app|version, page clock, median of rounds)")
    road_cost = {}
    for key, unit, slower in (("sequential_us", "us per call", lambda s, b: s / b),
                              ("flight_calls_per_second", "calls/s, 100 in flight",
                               lambda s, b: b / s)):
        mine = statistics.median(r[key] for r in report["results"])
        theirs = statistics.median(r[key] for r in bench_road)
        road_cost[unit] = slower(mine, theirs)
        print("  %-24s shipped %8.0f  bench %8.0f   shipped/bench cost %.2fx" % (
            unit, mine, theirs, road_cost[unit]))

    seen = len(e2e.site.reports())
    window = e2e.App([bare, e2e.site.url], name="bare-window")
    e2e.wait_until(lambda: [r for r in e2e.site.reports()[seen:] if r.get("bare")], timeout=60,
                   message="the bare window's page")
    time.sleep(2)
    bare_dirty = private_dirty_kb(window.pid)
    window.stop()
    print("\nUI process private dirty (smaps_rollup), the same page")
    print("  shipped %7d kB  bare window %7d kB  difference %+d kB" % (
        shipped_dirty, bare_dirty, shipped_dirty - bare_dirty))
    targets_report(ratios, road_cost, shipped_dirty - bare_dirty)
    with open(os.path.join(e2e.artifacts_dir(), "bench.json"), "w") as out:
        json.dump({"chunks": lines, "shipped_road": report, "shipped_dirty_kb": shipped_dirty,
                   "bare_dirty_kb": bare_dirty}, out)


if __name__ == "__main__":
    main()
