"""Link opening in the shipped program: clicks on the maker's links that ask for a new window reach
the user's browser, the shell's open command reaches the mail handler and the named programs, and
everything else is left to the web view."""

import os
import subprocess
import time

import tarnwell_e2e as e2e
from desktop_handlers import DesktopHandlers

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = "https://tarnwell.io"
QUOTED = 'https://tarnwell.io/a path "with" quotes'
LONG = "https://tarnwell.io/" + "x" * (100 * 1024)
RULE = r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+"


class LinksTest(e2e.TestCase):
    def test_links_and_open_reach_the_desktops_programs(self):
        handlers = DesktopHandlers(os.path.join(e2e.run_dir(), "desktop"))
        browser = handlers.default_handler(
            "browser", ["x-scheme-handler/http", "x-scheme-handler/https"])
        mail = handlers.default_handler("mail", ["x-scheme-handler/mailto"])
        bin_dir = handlers.programs(["firefox", "google-chrome"])
        e2e.site.serve_page("/", os.path.join(HERE, "links_page.html"))
        e2e.site.set_route("/landing", body="<!doctype html><title>Landing</title>landing",
                           headers={"Content-Type": "text/html"})

        app = self.start_app(name="tarnwell",
                             env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        r = e2e.site.wait_for_report(lambda report: report.get("stage") == "calls", timeout=90)
        self.assertNotIn("error", r)

        # The shell's open command from the page.
        self.assertEqual(r["mail"], e2e.resolved(None))
        self.assertEqual(handlers.wait_for_calls(mail, 1), [["mailto:someone@tarnwell.io"]])
        self.assertEqual(r["firefox"], e2e.resolved(None))
        self.assertEqual(r["chrome"], e2e.resolved(None))
        self.assertEqual(r["long"], e2e.resolved(None))
        self.assertEqual(sorted(handlers.wait_for_calls(handlers.record_of("firefox"), 2)),
                         sorted([[QUOTED], [LONG]]))
        self.assertEqual(handlers.wait_for_calls(handlers.record_of("google-chrome"), 1),
                         [["https://tarnwell.io/chrome page"]])
        self.assertEqual(r["hyphen"], e2e.rejected(
            "invalid args `with` for command `open`: unknown program google-chrome"))
        self.assertEqual(r["ftp"], e2e.rejected(
            "Scoped command argument at position 0 was found, but failed regex validation " + RULE))
        self.assertEqual(r["no_path"], e2e.rejected(
            "invalid args `path` for command `open`: command open missing required key path"))
        self.assertEqual(r["execute"],
                         e2e.rejected("Command plugin:shell|execute not allowed by ACL"))
        self.assertEqual(handlers.calls(browser), [])

        def click(link, wait_for_report=True):
            x, y = r["links"][link]
            subprocess.run(["xdotool", "mousemove", "--window", str(window.id), str(x), str(y),
                            "click", "1"], check=True)
            if not wait_for_report:
                return None
            return e2e.site.wait_for_report(
                lambda report: report.get("stage") == "click" and report.get("link") == link)

        # A click on the span inside a target="_blank" https link: the browser gets the resolved
        # address and the page stays.
        self.assertTrue(click("blank")["prevented"])
        self.assertEqual(handlers.wait_for_calls(browser, 1), [[SITE + "/landing?blank"]])
        # Other schemes and an "a" without href are left to the web view.
        for link in ("javascript", "ftp", "no-href"):
            self.assertFalse(click(link)["prevented"], link)
        time.sleep(1)
        self.assertEqual(handlers.calls(browser), [[SITE + "/landing?blank"]])
        self.assertEqual(self.landing_queries(), [])

        # Without target="_blank" the web view follows the link (the page's report of that click
        # may go down with the page).
        click("same", wait_for_report=False)
        e2e.wait_until(lambda: self.landing_queries() == ["same"],
                       message="the same-window link to load")
        self.assertEqual(handlers.calls(browser), [[SITE + "/landing?blank"]])
        self.assertTrue(app.running(), app.stderr())

    @staticmethod
    def landing_queries():
        return [request["query"] for request in e2e.site.requests()
                if request["path"] == "/landing"]


if __name__ == "__main__":
    e2e.main()
