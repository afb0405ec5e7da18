"""The shipped program against hostile pages: a page on another host that navigates to the maker's
site through a redirect is refused for the whole navigation on both routes; JSON nested a million
deep from a cross-origin frame, messages that are not text and calls with a wrong key leave the
program running and answering; calls are answered while a big one arrives; a
killed web process is followed by a reload and working calls, a page that dies at every load is
given up."""

import os
import signal
import time

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
REFUSAL = "Command plugin:app|version not allowed by ACL"
# What the maker's page gets for "plugin:app|version" while the program still answers.
ANSWER = {"settled": "resolved", "value": "0.1.0"}
SLOW_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Tarnwell</title></head><body>
<script>
fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
  body: JSON.stringify({page: 'slow', run: new URLSearchParams(location.search).get('run')})})
</script></body></html>"""


def read(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as source:
        return source.read()


def start_page(target):
    return "<!doctype html><script>location.replace(%r)</script>" % target


def web_processes():
    """The web content processes in this test's PID namespace: only the program's."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry, encoding="utf-8") as comm:
                if comm.read().strip().startswith("WebKitWebProces"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


class HostilePagesTest(e2e.TestCase):
    def setUp(self):
        super().setUp()
        e2e.site.set_route("/pages", body=read("pages.html"), headers={"Content-Type": "text/html"})

    def run_case(self, case):
        e2e.site.set_route("/", body=start_page("/pages?case=" + case),
                           headers={"Content-Type": "text/html"})
        return self.start_app(name="hostile-" + case)

    def test_redirect_to_the_makers_site_does_not_lend_its_origin(self):
        e2e.site.set_route("/evil", body=read("evil_page.html"), headers={"Content-Type": "text/html"})
        e2e.site.set_route("/slow", body=SLOW_PAGE, headers={"Content-Type": "text/html"}, delay=4)
        for route in ("post", "message"):
            for hop_host in ("eviltarnwell.io", "tarnwell.io"):
                with self.subTest(route=route, redirect_served_by=hop_host):
                    run = "%s-%s" % (route, hop_host)
                    e2e.site.set_route("/hop-" + run, status=302,
                                       headers={"Location": "https://tarnwell.io/slow?run=" + run})
                    evil = "https://eviltarnwell.io/evil?route=%s&run=%s&hop=%s" % (
                        route, run, "https://%s/hop-%s" % (hop_host, run))
                    e2e.site.set_route("/", body=start_page(evil),
                                       headers={"Content-Type": "text/html"})
                    app = self.start_app(name="redirect-" + run)
                    e2e.site.wait_for_report(
                        lambda r: r.get("page") == "slow" and r.get("run") == run, timeout=90)
                    time.sleep(1)
                    app.stop()
                    calls = [r for r in e2e.site.reports()
                             if r.get("page") == "evil" and r.get("run") == run]
                    before = [c for c in calls if c["phase"] == "before"]
                    during = [c for c in calls if c["phase"] == "navigating"]
                    self.assertEqual(len(before), 1, calls)
                    self.assertEqual(before[0].get("reason"), REFUSAL, before)
                    # Calls went on for the seconds the slow page took; every one was refused.
                    self.assertGreater(len(during), 20, calls)
                    wrong = [c for c in during if c.get("reason") != REFUSAL]
                    self.assertEqual(wrong, [], "calls admitted during the navigation")

    def test_json_nested_a_million_deep_from_a_frame(self):
        e2e.site.set_route("/deep-frame", body=read("deep_frame.html"),
                           headers={"Content-Type": "text/html"})
        app = self.run_case("deep")
        report = e2e.site.wait_for_report(lambda r: r.get("page") == "deep" and r.get("done"),
                                          timeout=150)
        self.assertNotIn("error", report)
        self.assertEqual(report["frame"]["message"], "sent", report)
        self.assertEqual(report["frame"]["post"], "nesting deeper than 128 levels", report)
        self.assertIn("JSON error: nesting deeper than 128 levels", report["errors"])
        self.assertEqual(report["after"], ANSWER, report)
        self.assertTrue(app.running(), app.stderr())

    def test_messages_that_are_no_text_and_calls_with_a_wrong_key(self):
        app = self.run_case("messages")
        report = e2e.site.wait_for_report(lambda r: r.get("page") == "messages" and r.get("done"),
                                          timeout=150)
        self.assertNotIn("error", report)
        json_errors = [e for e in report["errors"] if e.startswith("JSON error: ")]
        self.assertEqual(len(json_errors), 1, report["errors"])  # the text message alone
        # No response, but no request left hanging either: each fetch failed as a load error.
        self.assertEqual(report["wrong"], {"rejected": 200}, report)
        self.assertEqual(report["after"], ANSWER, report)
        lines = app.stderr().count("wrong call key")
        self.assertGreaterEqual(lines, 1)
        self.assertLessEqual(lines, 10, app.stderr())
        self.assertTrue(app.running(), app.stderr())

    def test_killed_web_process_is_reloaded(self):
        app = self.run_case("crash")
        e2e.site.wait_for_report(lambda r: r.get("page") == "crash" and r.get("done"), timeout=90)
        victims = web_processes()
        self.assertTrue(victims)
        for pid in victims:
            os.kill(pid, signal.SIGKILL)
        e2e.wait_until(
            lambda: len([r for r in e2e.site.reports()
                         if r.get("page") == "crash" and r.get("done")]) >= 2,
            timeout=90, message="the page loaded again and answered")
        answers = [r for r in e2e.site.reports() if r.get("page") == "crash" and r.get("done")]
        self.assertEqual(answers[-1]["answer"], ANSWER, answers[-1])
        self.assertTrue(app.running(), app.stderr())

    def test_a_page_whose_web_process_dies_at_every_load_is_given_up(self):
        app = self.run_case("crash")

        def answers():
            return len([r for r in e2e.site.reports() if r.get("page") == "crash" and r.get("done")])

        for kill in range(1, 5):
            e2e.wait_until(lambda: answers() >= kill, timeout=90,
                           message="load %d of the page to answer" % kill)
            victims = web_processes()
            self.assertTrue(victims)
            for pid in victims:
                os.kill(pid, signal.SIGKILL)
        e2e.wait_until(lambda: "not reloaded again" in app.stderr(), timeout=30,
                       message="the program to give up the page")
        time.sleep(3)
        # Three reloads after the first load, none after the fourth crash; the program stays.
        self.assertEqual(answers(), 4)
        self.assertEqual(app.stderr().count("not reloaded again"), 1, app.stderr())
        self.assertTrue(app.running(), app.stderr())

    # The page's own web view holds the page for seconds while it takes a 200 MB body in (the send
    # itself, and the first call after it, which it passes on only once the body is handed over);
    # every call after that is answered while the body is still being read.
    def test_calls_are_answered_while_a_big_call_arrives(self):
        app = self.run_case("big-post")
        report = e2e.site.wait_for_report(
            lambda r: r.get("page") == "big-post" and r.get("done"), timeout=300)
        self.assertNotIn("error", report)
        self.assertEqual(report["big"], ANSWER, report)
        self.assertGreater(report["calls"], 1, report)
        print("while a 200 MB call arrived: %d calls answered, the slowest in %.1f ms (sending "
              "it took the page %.1f ms, the first call after it %.1f ms, its longest timer gap "
              "%.1f ms)" % (report["calls"], report["slowest"], report["sendMs"], report["first"],
                            report["longestTickGap"]), flush=True)
        self.assertLess(report["slowest"], 100, report)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
